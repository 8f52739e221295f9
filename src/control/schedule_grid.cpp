#include "control/schedule_grid.h"
