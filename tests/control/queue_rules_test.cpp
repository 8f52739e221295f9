// What a selection allows: the availability rules and the Activate/Deactivate button's
// command as one table over the item kind, the job's state and flags, the entry's state and
// the read-only flag; and which entry a server item stands for.

#include "control/queue_selection.h"
#include "res/resource_ids.h"
#include "support/farm_bytes.h"

#include <gtest/gtest.h>

namespace {

// One job "job" with state and flags as given, listing server "one" in `state` and server
// "two" in `otherState`.
QueueModel OneJob(uint16_t jobState, uint8_t flags, int32_t state, int32_t otherState) {
    QueueModel model;
    model.AppendServer(MakeServer("one", 1));
    model.AppendServer(MakeServer("two", 2));
    JobRecord r = MakeJob("job", 2);
    r.state = jobState;
    r.flags = flags;
    const int job = model.AppendJob(r);
    // Each entry starts with a server id, the 1 and 2 appended above, followed by its state. The
    // rule tests select "one"; "two" matters only to rules that look at the whole job.
    const JobServerEntry entries[] = {{1, state, 0, 0}, {2, otherState, 0, 0}};
    model.AddLoadedEntries(job, entries);
    return model;
}

// Each row builds its own model, then checks two separate answers: whether the command is
// available and which command the button carries. They can disagree: a server in
// kAssignedNotPresent keeps kActivate on the button while activation is refused.
TEST(QueueRules, ActivationAndButtonByKindAndState) {
    // Zero stands for no command, as expected for a completed job, the entry state 18 and the
    // root.
    constexpr int kOff = 0;
    constexpr int kDe = ids::kDeactivate;
    constexpr int kAc = ids::kActivate;
    struct Case {
        int kind;
        uint16_t jobState;
        uint8_t flags;
        int32_t state;
        // Only one row departs from kAssignedIdle here: with the activation flag set and both
        // servers excluded, the refusal of the row before turns into permission.
        int32_t otherState;
        // Goes to the availability rule alone, so the two kFailedConnection rows differ in
        // canActivate, true for 0 and false for 1, yet both expect kAc.
        int32_t readOnly;
        bool canActivate;
        int button;
    } cases[] = {
        // jobs: only active and inactive ones toggle
        {kKindJob, kJobActive, 0, kAssignedIdle, kAssignedIdle, 0, true, kDe},
        {kKindJob, kJobInactive, 0, kAssignedIdle, kAssignedIdle, 0, true, kAc},
        {kKindJob, kJobComplete, 0, kAssignedIdle, kAssignedIdle, 0, false, kOff},
        {kKindJob, kJobActive, 0, kAssignedIdle, kAssignedIdle, 1, false, kDe},
        // servers: failed and excluded ones come back; the job's state is not consulted
        {kKindServer, kJobActive, 0, kAssignedIdle, kAssignedIdle, 0, false, kDe},
        {kKindServer, kJobActive, 0, kAssignedActive, kAssignedIdle, 0, false, kDe},
        {kKindServer, kJobActive, 0, kAssignedOtherJob, kAssignedIdle, 0, false, kDe},
        {kKindServer, kJobComplete, 0, kFailedRendering, kAssignedIdle, 0, true, kAc},
        {kKindServer, kJobActive, 0, kAssignedNotPresent, kAssignedIdle, 0, false, kAc},
        {kKindServer, kJobActive, 0, kAssignedOutOfSchedule, kAssignedIdle, 0, false, kAc},
        {kKindServer, kJobInactive, 0, kExcludedFromJob, kAssignedIdle, 0, true, kAc},
        {kKindServer, kJobActive, 0, kFailedConnection, kAssignedIdle, 0, true, kAc},
        {kKindServer, kJobActive, 0, kFailedConnection, kAssignedIdle, 1, false, kAc},
        {kKindServer, kJobActive, 0, 18, kAssignedIdle, 0, false, kOff},
        // flag 4: an excluded server comes back only when every server is excluded
        {kKindServer, kJobActive, kJobFlagActivation, kExcludedFromJob, kAssignedIdle, 0, false,
         kAc},
        {kKindServer, kJobActive, kJobFlagActivation, kExcludedFromJob, kExcludedFromJob, 0, true,
         kAc},
        {kKindServer, kJobActive, kJobFlagActivation, kFailedRendering, kAssignedIdle, 0, true,
         kAc},
        // the root
        {kKindRoot, kJobActive, 0, kFailedRendering, kAssignedIdle, 0, false, kOff},
    };
    for (const Case& c : cases) {
        const QueueModel model = OneJob(c.jobState, c.flags, c.state, c.otherState);
        // Names stay empty for levels the kind does not reach: the root gets neither, a job only
        // its own, a server both.
        const QueueSelection s = ResolveSelection(model, c.kind, c.kind == kKindRoot ? "" : "job",
                                                  c.kind == kKindServer ? "one" : "");
        const std::string what = "kind " + std::to_string(c.kind) + " job " +
                                 std::to_string(c.jobState) + " flags " + std::to_string(c.flags) +
                                 " state " + std::to_string(c.state) + " read-only " +
                                 std::to_string(c.readOnly);
        // EXPECT rather than ASSERT lets the button check and the remaining rows still run after a
        // mismatch.
        EXPECT_EQ(CanActivateDeactivate(model, s, c.readOnly), c.canActivate) << what;
        EXPECT_EQ(ActivateButtonCommand(model, s), c.button) << what;
    }
}

// Deleting needs a job or a server and read-only at 0. Reporting accepts the same kinds but
// ignores read-only, and properties are for a server alone.
TEST(QueueRules, CommandsByKindAndReadOnly) {
    const QueueModel model = OneJob(kJobActive, 0, kAssignedIdle, kAssignedIdle);
    const QueueModel empty;
    struct Case {
        int kind;
        int32_t readOnly;
        bool del, properties, report;
    } cases[] = {
        {kKindNone, 0, false, false, false}, {kKindRoot, 0, false, false, false},
        {kKindJob, 0, true, false, true},    {kKindServer, 0, true, true, true},
        {kKindJob, 1, false, false, true},   {kKindServer, 1, false, true, true},
    };
    for (const Case& c : cases) {
        // Both names are passed whatever the kind, so the refusals for none and root show that the
        // kind decides, even when the names exist.
        const QueueSelection s = ResolveSelection(model, c.kind, "job", "one");
        EXPECT_EQ(CanDelete(s, c.readOnly), c.del) << c.kind << " " << c.readOnly;
        EXPECT_EQ(CanShowProperties(s), c.properties) << c.kind << " " << c.readOnly;
        EXPECT_EQ(CanReport(s), c.report) << c.kind << " " << c.readOnly;
    }
    EXPECT_TRUE(CanDeleteEntireQueue(model, 0));
    EXPECT_FALSE(CanDeleteEntireQueue(model, 1));
    // Judged from the model, not from a selection: a queue with no jobs refuses even when
    // read-only is 0.
    EXPECT_FALSE(CanDeleteEntireQueue(empty, 0));
}

TEST(QueueRules, AServerItemStandsForItsOwnEntry) {
    // Two servers whose names differ only in letter case are two servers.
    QueueModel model;
    // The append order matters to the RENDER01 row below, which matches neither spelling exactly
    // and expects id 1, the earlier of the two.
    model.AppendServer(MakeServer("Render01", 1));
    model.AppendServer(MakeServer("render01", 2));
    const JobRecord r = MakeJob("job", 2);
    const int job = model.AppendJob(r);
    const JobServerEntry entries[] = {{1, kAssignedIdle, 0, 0}, {2, kFailedRendering, 0, 0}};
    model.AddLoadedEntries(job, entries);

    // The first element spells out std::pair so that the list's type can be deduced from it; the
    // bare braces after it convert to that type.
    for (auto [name, id] : {std::pair{"Render01", 1u}, {"render01", 2u}, {"RENDER01", 1u}}) {
        const QueueSelection s = ResolveSelection(model, kKindServer, "job", name);
        // Must be an ASSERT: an entry of -1 cast to size_t below would index far outside the
        // vector.
        ASSERT_GE(s.entry, 0) << name;
        // The selection holds two different indexes, one into the job's entries and one into the
        // server list; both must lead to the same id.
        EXPECT_EQ(model.Job(s.job).entries[static_cast<size_t>(s.entry)].serverId, id) << name;
        EXPECT_EQ(model.Servers()[static_cast<size_t>(s.server)].id, id) << name;
    }
    // Unlike the server names above, a job name in another letter case finds nothing, even though
    // the server exists.
    EXPECT_EQ(ResolveSelection(model, kKindServer, "Job", "render01").job, -1); // case counts
    EXPECT_EQ(ResolveSelection(model, kKindServer, "job", "gone").entry, -1);
}

} // namespace
