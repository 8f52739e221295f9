#include "monitor/status_file.h"
