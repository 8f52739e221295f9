#include "tree_images.h"

uint8_t JobImage(const QueueModel& model, int job) {
    switch (model.Job(job).record.state) {
    case kJobComplete:
        return 5;
    case kJobActive: {
        const JobServerSummary s = model.GetJobServerSummary(job);
        return s.failed ? 2 : s.working ? 1 : 3;
    }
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
    case kJobInactive:
        return state == kExcludedFromJob ? 10 : 7;
    default:
        return 0;
    }
}
