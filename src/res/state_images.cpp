/*
 * Both functions switch on the job's state first; the servers' flags or the assignment state count
 * only where that state's case reads them.
 */
#include "state_images.h"

#include "proto/records.h"

uint8_t JobStateImage(uint16_t jobState, bool anyFailed, bool anyWorking) {
    switch (jobState) {
    case kJobComplete:
        return 5;
    case kJobActive:
        return anyFailed ? 2 : anyWorking ? 1 : 3;
    default:
        return 0;
    }
}

uint8_t ServerImage(uint16_t jobState, int32_t state) {
    switch (jobState) {
    case kJobComplete:
        return 7;
    case kJobActive:
        return IsWorkingState(state)       ? 8
               : IsFailedState(state)      ? 9
               : state == kExcludedFromJob ? 10
                                           : 7;
    // Only exclusion shows here; any other assignment state gives the plain box.
    case kJobInactive:
        return state == kExcludedFromJob ? 10 : 7;
    default:
        return 0;
    }
}
