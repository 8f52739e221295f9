#include "control/queue_selection.h"
