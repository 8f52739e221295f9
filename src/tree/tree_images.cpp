#include "tree_images.h"

uint8_t JobImage(const QueueModel& model, int job) {
    const uint16_t state = model.Job(job).record.state;
    if (state != kJobActive) {
        return JobStateImage(state, false, false); // only an active job looks at its servers
    }
    const JobServerSummary s = model.GetJobServerSummary(job);
    return JobStateImage(state, s.failed, s.working);
}
