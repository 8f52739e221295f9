// What the queue model tells its listeners: what a load changed against the queue before it,
// the notices of the changes between loads, and the listener list itself.

#include "net/queue_model.h"
#include "support/session_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Drives QueueModel through loads and changes and compares what its listeners hear with expected
// lines of text. Load plays one load in its fixed order: BeginLoad, the servers, each job with its
// entries, EndLoad. Recorder turns the notices into lines and keeps the changes of the last load,
// which Describe then spells out. Describe looks job names up in the model, so it has to run
// before the model changes again. The last test does the same through a session and a scripted
// manager.
std::string Name(const QueueModel& m, int job) {
    return std::string(FieldText(m.Job(job).record.name));
}

// A missing state prints as nothing, so an entry that is new reads ">16" and one that is gone
// reads "17>".
std::string State(const std::optional<int32_t>& s) {
    return s ? std::to_string(*s) : "";
}

// One line per change; the order line gives each job's index before the load (-1: added).
Lines Describe(const QueueModel& m, const QueueChanges& c) {
    // Changes that were not compared must also be empty. If they list anything, the other text
    // comes out and the expectation fails.
    if (!c.compared) {
        return c.Empty() && c.previousIndex.empty() ? Lines{"not compared"}
                                                    : Lines{"not compared, but listed"};
    }
    Lines out;
    // This line is written even when nothing changed, so "order 0 1" alone means two jobs in their
    // old places.
    std::string order = "order";
    for (int p : c.previousIndex) {
        order += " " + std::to_string(p);
    }
    out.push_back(order);
    for (int j : c.addedJobs) {
        out.push_back("added " + std::to_string(j) + " " + Name(m, j));
    }
    // The index is the one in the queue before the load, and the name comes from the change itself
    // because the model no longer holds the job.
    for (const RemovedJob& r : c.removedJobs) {
        out.push_back("removed " + std::to_string(r.previousIndex) + " " + r.name);
    }
    for (const JobStateChange& s : c.jobStates) {
        out.push_back("job " + std::to_string(s.job) + " " + Name(m, s.job) + " " +
                      std::to_string(s.before) + ">" + std::to_string(s.after));
    }
    for (const EntryStateChange& e : c.entryStates) {
        // A negative entry index marks a server that the job no longer lists. It has no place to
        // point at, so the "#" part is left out.
        const std::string at = e.entry >= 0 ? " #" + std::to_string(e.entry) : "";
        out.push_back("entry " + std::to_string(e.job) + " " + Name(m, e.job) + at + " id" +
                      std::to_string(e.serverId) + " " + State(e.before) + ">" + State(e.after));
    }
    return out;
}

// Every notice as a line, with what the model holds when it comes.
class Recorder : public QueueListener {
  public:
    explicit Recorder(const QueueModel& m) : model_(m) {}
    Lines heard;
    // A copy, so the changes can still be read after the notice has returned.
    QueueChanges last;
    std::function<void()> onCleared;

    void QueueLoadStarted() override {
        // The count shows that the old queue is already gone from the model when this notice
        // comes: it reads 0 jobs even on a second load.
        heard.push_back("load started, " + std::to_string(model_.JobCount()) + " jobs");
    }
    void QueueLoaded(const QueueChanges& c) override {
        heard.push_back(std::string(c.compared ? "loaded, compared, " : "loaded, ") +
                        std::to_string(model_.JobCount()) + " jobs");
        last = c;
    }
    void JobStateSet(int job, uint16_t state) override {
        // Both the state passed along and the one in the model are printed, so a notice sent
        // before the model was changed would show two different numbers.
        heard.push_back("job " + std::to_string(job) + " state " + std::to_string(state) +
                        " (model " + std::to_string(model_.Job(job).record.state) + ")");
    }
    void EntryStateSet(int job, int entry, int32_t state) override {
        heard.push_back("entry " + std::to_string(job) + "." + std::to_string(entry) + " state " +
                        std::to_string(state) + " (model " +
                        std::to_string(model_.Job(job).entries[static_cast<size_t>(entry)].state) +
                        ")");
    }
    // By now the index no longer leads to this job, which is why the name is handed over. The
    // count is the one after the removal.
    void JobRemoved(int job, std::string_view name) override {
        heard.push_back("removed " + std::to_string(job) + " " + std::string(name) + ", " +
                        std::to_string(model_.JobCount()) + " left");
    }
    void AllJobsRemoved() override {
        // Removing the jobs leaves the servers in place, and the count in the line proves it.
        heard.push_back("all jobs removed, " + std::to_string(model_.ServerCount()) + " servers");
    }
    void QueueCleared() override {
        heard.push_back("cleared");
        if (onCleared) {
            onCleared();
        }
    }

  private:
    const QueueModel& model_;
};

struct TestJob {
    // The defaults let a case write {"y"} for an active job with no entries of its own. After a
    // load such a job still lists each server of the table, with state 16.
    TestJob(std::string n, uint16_t s = kJobActive, std::vector<JobServerEntry> e = {})
        : name(std::move(n)), state(s), entries(std::move(e)) {}
    std::string name;
    uint16_t state;
    std::vector<JobServerEntry> entries;
};
struct TestQueue {
    // The names are already in order, so with these servers alone in a job the entry index is the
    // id less one: id 3 is entry #2.
    std::vector<std::pair<std::string, uint32_t>> servers = {{"a", 1}, {"b", 2}, {"c", 3}};
    std::vector<TestJob> jobs;
};

JobServerEntry E(uint32_t id, int32_t state) {
    return {id, state, 0, 0};
}

// What LoadQueue does with the model, without the wire.
void Load(QueueModel& m, const TestQueue& q) {
    // BeginLoad keeps the finished queue as the one to compare with and empties the model. The
    // servers go in before the jobs because a loaded job lists the servers of the table, not just
    // those in its own entries.
    m.BeginLoad();
    for (const auto& [name, id] : q.servers) {
        m.AppendServer(MakeServer(name, id));
    }
    for (const TestJob& j : q.jobs) {
        JobRecord record = MakeJob(j.name, 0);
        record.state = j.state;
        // AppendJob returns the new job's index, and AddLoadedEntries needs it to know where the
        // entries belong.
        m.AddLoadedEntries(m.AppendJob(record), j.entries);
    }
    // True means that the load succeeded and its changes may be reported; false would empty the
    // model instead.
    m.EndLoad(true);
}

TestQueue Jobs(std::vector<TestJob> jobs) {
    TestQueue q;
    q.jobs = std::move(jobs);
    return q;
}

TestQueue WithServers(std::vector<std::pair<std::string, uint32_t>> servers,
                      std::vector<TestJob> jobs) {
    return {std::move(servers), std::move(jobs)};
}

// Changes made to the model between two loads.
void SetStates(QueueModel& m) {
    // In the case that uses this, x goes to 258 and the load brings 257, so "258>257" is listed. y
    // goes to 258 and the load brings 258 too, so nothing is said of it.
    m.SetJobState(0, kJobInactive);
    m.SetEntryState(0, 0, kAssignedIdle);
    m.SetJobState(1, kJobInactive);
}
void SetStatesBeyondAByte(QueueModel& m) {
    // The three calls cross the limit of a byte in different ways. Entry 0 goes from 12 to 1000
    // and the load agrees, so no line. Entry 1 goes from 300 down to 12 and entry 2 from 300 to
    // 255; the load brings 300 for both, giving "12>300" and "255>300".
    m.SetEntryState(0, 0, 1000);
    m.SetEntryState(0, 1, 12);
    m.SetEntryState(0, 2, 255);
}
void RemoveSecondJob(QueueModel& m) {
    // With y gone, z moves up to index 1. The next load therefore reports z as coming from 1, not
    // from its old place 2.
    m.RemoveJob(1);
}
void RemoveAllJobs(QueueModel& m) {
    m.RemoveAllJobs();
}
void AppendJobByHand(QueueModel& m) {
    const int j = m.AppendJob(MakeJob("hand", 0));
    // A job appended this way lists just the entry put in here. The next load adds servers 1 and 3
    // to it, and they show up as entries without a state before.
    m.InsertJobServerEntry(j, E(2, 12));
}

// Each case loads one queue, may change the model, loads another and compares the report of the
// second load. Jobs pair by name and servers by id, and what is listed twice pairs first with
// first. With A (257) and A (258) followed by B and A (258), the A that stays pairs with the first
// one: its state reads "257>258" and the second A counts as removed, although its state would have
// matched.
TEST(QueueChanges, WhatALoadChanged) {
    struct Case {
        const char* what;
        TestQueue before;
        void (*between)(QueueModel&); // changes made to the model between the loads, or none
        TestQueue after;
        Lines expected;
    };
    // In the expected lines a job state of 257 is active, 256 complete and 258 inactive. Entry
    // states are 10 idle, 11 active, 12 failed rendering and 17 failed connection, while 16 is
    // what a server gets that the job's entries do not name. Entry indexes are those after the
    // load: when server 1 is renamed from a to z it sorts behind b, so its change is reported at
    // #1.
    const Case cases[] = {
        {"nothing changed",
         Jobs({{"x", kJobActive, {E(1, 11)}}, {"y"}}),
         nullptr,
         Jobs({{"x", kJobActive, {E(1, 11)}}, {"y"}}),
         {"order 0 1"}},
        {"jobs added at the end and between",
         Jobs({{"x"}, {"y"}}),
         nullptr,
         Jobs({{"x"}, {"n"}, {"y"}, {"m"}}),
         {"order 0 -1 1 -1", "added 1 n", "added 3 m"}},
        {"a job removed",
         Jobs({{"x"}, {"y"}, {"z"}}),
         nullptr,
         Jobs({{"x"}, {"z"}}),
         {"order 0 2", "removed 1 y"}},
        {"jobs moved", Jobs({{"x"}, {"y"}}), nullptr, Jobs({{"y"}, {"x"}}), {"order 1 0"}},
        {"a job's state",
         Jobs({{"x", kJobActive}}),
         nullptr,
         Jobs({{"x", kJobComplete}}),
         {"order 0", "job 0 x 257>256"}},
        {"an entry's state; the job lists every server, in name order",
         Jobs({{"x", kJobActive, {E(3, 11)}}}),
         nullptr,
         Jobs({{"x", kJobActive, {E(3, 12), E(1, 16)}}}),
         {"order 0", "entry 0 x #2 id3 11>12"}},
        {"names compare with their case",
         Jobs({{"Shot"}}),
         nullptr,
         Jobs({{"shot"}}),
         {"order -1", "added 0 shot", "removed 0 Shot"}},
        {"a name listed twice pairs by occurrence",
         Jobs({{"A", kJobActive, {E(1, 11)}}, {"A", kJobInactive, {E(1, 12)}}}),
         nullptr,
         Jobs({{"A", kJobInactive, {E(1, 12)}}, {"A", kJobInactive, {E(1, 12)}}}),
         {"order 0 1", "job 0 A 257>258", "entry 0 A #0 id1 11>12"}},
        {"one of a twice listed name goes: the last",
         Jobs({{"A", kJobActive}, {"A", kJobInactive}}),
         nullptr,
         Jobs({{"B"}, {"A", kJobInactive}}),
         {"order -1 0", "added 0 B", "removed 1 A", "job 1 A 257>258"}},
        {"jobs in place, then not, with a name listed twice",
         Jobs({{"A", kJobActive}, {"B"}, {"A", kJobInactive}}),
         nullptr,
         Jobs({{"A", kJobActive}, {"X"}, {"A", kJobActive}, {"B"}}),
         {"order 0 -1 2 1", "added 1 X", "job 2 A 258>257"}},
        {"a name comes once more",
         Jobs({{"A"}}),
         nullptr,
         Jobs({{"A"}, {"A"}}),
         {"order 0 -1", "added 1 A"}},
        {"a server joins the farm: each job lists it",
         WithServers({{"a", 1}, {"c", 3}}, {{"x", kJobActive, {E(3, 11)}}, {"y"}}),
         nullptr,
         Jobs({{"x", kJobActive, {E(3, 12)}}, {"y", kJobActive, {E(2, 14)}}}),
         {"order 0 1", "entry 0 x #1 id2 >16", "entry 0 x #2 id3 11>12", "entry 1 y #1 id2 >14"}},
        {"a server leaves the farm",
         Jobs({{"x", kJobActive, {E(2, 17)}}, {"y"}}),
         nullptr,
         WithServers({{"a", 1}, {"c", 3}}, {{"x"}, {"y"}}),
         {"order 0 1", "entry 0 x id2 17>", "entry 1 y id2 16>"}},
        {"servers renamed into another order pair by id",
         WithServers({{"a", 1}, {"b", 2}}, {{"x", kJobActive, {E(1, 11)}}}),
         nullptr,
         WithServers({{"z", 1}, {"b", 2}}, {{"x", kJobActive, {E(1, 12)}}}),
         {"order 0", "entry 0 x #1 id1 11>12"}},
        {"a server listed twice in a job pairs by occurrence",
         Jobs({{"x", kJobActive, {E(1, 11), E(1, 12)}}}),
         nullptr,
         Jobs({{"x", kJobActive, {E(99, 10), E(1, 12), E(1, 12)}}}),
         {"order 0", "entry 0 x #0 id99 >10", "entry 0 x #1 id1 11>12"}},
        {"ids the server table lacks move, come and go",
         Jobs({{"x", kJobActive, {E(99, 12)}}, {"y", kJobActive, {E(98, 12)}}, {"z"}}),
         nullptr,
         Jobs({{"x", kJobActive, {E(1, 11), E(99, 12)}}, {"y"}, {"z", kJobActive, {E(97, 10)}}}),
         {"order 0 1 2", "entry 0 x #0 id1 16>11", "entry 1 y id98 12>", "entry 2 z #0 id97 >10"}},
        {"ids the server table lacks while a server joins",
         WithServers({{"a", 1}, {"c", 3}},
                     {{"x", kJobActive, {E(99, 12)}}, {"y", kJobActive, {E(98, 12)}}}),
         nullptr,
         Jobs({{"x", kJobActive, {E(99, 17)}}, {"y"}}),
         {"order 0 1", "entry 0 x #0 id99 12>17", "entry 0 x #2 id2 >16", "entry 1 y #1 id2 >16",
          "entry 1 y id98 12>"}},
        {"servers of one name keep each job's own order",
         WithServers({{"a", 1}, {"A", 2}, {"b", 3}},
                     {{"x", kJobActive, {E(2, 11), E(1, 12)}}, {"y", kJobActive, {E(1, 11)}}}),
         nullptr,
         WithServers({{"a", 1}, {"A", 2}, {"b", 3}},
                     {{"x", kJobActive, {E(2, 12), E(1, 12)}}, {"y", kJobActive, {E(3, 11)}}}),
         {"order 0 1", "entry 0 x #0 id2 11>12", "entry 1 y #0 id1 11>16",
          "entry 1 y #2 id3 16>11"}},
        {"servers of one name, one listed twice: the first pairs with the first",
         WithServers({{"a", 1}, {"A", 2}, {"b", 3}},
                     {{"x", kJobActive, {E(2, 11), E(1, 16), E(2, 12)}}}),
         nullptr,
         WithServers({{"a", 1}, {"A", 2}, {"b", 3}}, {{"x", kJobActive, {E(1, 16), E(2, 11)}}}),
         {"order 0", "entry 0 x id2 12>"}},
        {"states beyond a byte compare whole",
         Jobs({{"x", kJobActive, {E(1, 255), E(2, -1)}}, {"y", kJobActive, {E(3, 300)}}}),
         nullptr,
         Jobs({{"x", kJobActive, {E(1, 256), E(2, -1)}}, {"y", kJobActive, {E(3, 12)}}}),
         {"order 0 1", "entry 0 x #0 id1 255>256", "entry 1 y #2 id3 300>12"}},
        {"an added job's entries are not listed",
         Jobs({}),
         nullptr,
         Jobs({{"n", kJobActive, {E(1, 12)}}}),
         {"order -1", "added 0 n"}},
        // what the model was told between the loads is what the load is compared with
        {"states set between loads",
         Jobs({{"x", kJobActive, {E(1, 12)}}, {"y", kJobActive}}),
         SetStates,
         Jobs({{"x", kJobActive, {E(1, 12)}}, {"y", kJobInactive}}),
         {"order 0 1", "job 0 x 258>257", "entry 0 x #0 id1 10>12"}},
        {"a state beyond a byte set between loads",
         Jobs({{"x", kJobActive, {E(1, 12), E(2, 300), E(3, 300)}}}),
         SetStatesBeyondAByte,
         Jobs({{"x", kJobActive, {E(1, 1000), E(2, 300), E(3, 300)}}}),
         {"order 0", "entry 0 x #1 id2 12>300", "entry 0 x #2 id3 255>300"}},
        {"a job removed between loads comes back as added",
         Jobs({{"x"}, {"y"}, {"z", kJobActive, {E(1, 11)}}}),
         RemoveSecondJob,
         Jobs({{"x"}, {"y"}, {"z", kJobActive, {E(1, 12)}}}),
         {"order 0 -1 1", "added 1 y", "entry 2 z #0 id1 11>12"}},
        {"all jobs removed between loads: those that come back are added",
         Jobs({{"x"}, {"y"}}),
         RemoveAllJobs,
         Jobs({{"y"}}),
         {"order -1", "added 0 y"}},
        {"a job appended by hand between loads is known",
         Jobs({{"x"}}),
         AppendJobByHand,
         Jobs({{"x"}, {"hand", kJobActive, {E(2, 11)}}}),
         {"order 0 1", "entry 1 hand #0 id1 >16", "entry 1 hand #1 id2 12>11",
          "entry 1 hand #2 id3 >16"}},
    };
    for (const Case& c : cases) {
        // A new model for each case, so that nothing from the case before can be compared with.
        QueueModel m;
        Recorder r(m);
        m.AddListener(r);
        Load(m, c.before);
        // The first load has no queue before it. This also makes sure that r.last is filled by the
        // second load and not left over.
        EXPECT_EQ(Describe(m, r.last), Lines{"not compared"}) << c.what;
        if (c.between) {
            c.between(m);
        }
        // The comparison starts from the model as it stands now, including what the step between
        // has changed, and not from the first load as it arrived.
        Load(m, c.after);
        EXPECT_EQ(Describe(m, r.last), c.expected) << c.what;
        // r is destroyed before m at the end of the block, so it has to come off the list first.
        m.RemoveListener(r);
    }
}

TEST(QueueChanges, NothingToCompareWithAfterConnectClearOrFailure) {
    QueueModel m;
    Recorder r(m);
    m.AddListener(r);
    const TestQueue first = Jobs({{"x", kJobActive, {E(1, 12)}}});
    // Differs from first in the job's state, the entry's state and the number of jobs, so a
    // comparison made by mistake would have something to list.
    const TestQueue second = Jobs({{"x", kJobComplete, {E(1, 11)}}, {"y"}});

    Load(m, first);
    EXPECT_FALSE(r.last.compared);
    EXPECT_TRUE(r.last.Empty());
    EXPECT_TRUE(r.last.previousIndex.empty());

    m.ClearQueue();
    Load(m, second);
    EXPECT_FALSE(r.last.compared) << "ClearQueue forgets the load before";

    // a failed load empties the model, says so once, and leaves nothing to compare with
    r.heard.clear();
    // The server and the job are already in the model when the load fails, so the zero counts
    // below show that the half-loaded queue was dropped.
    m.BeginLoad();
    m.AppendServer(MakeServer("a", 1));
    m.AppendJob(MakeJob("x", 0));
    m.EndLoad(false);
    EXPECT_EQ(r.heard, (Lines{"load started, 0 jobs", "cleared"}));
    EXPECT_EQ(m.JobCount(), 0);
    EXPECT_EQ(m.ServerCount(), 0);
    // The queue before the failed load must not be used here either, though it was complete.
    Load(m, first);
    EXPECT_FALSE(r.last.compared);

    // a transport error clears the model during the load; the load's end adds nothing to it
    r.heard.clear();
    m.BeginLoad();
    // The clearing is told at once, and EndLoad(false) then finds nothing left to clear. A second
    // "cleared" in the list would mean that it was told twice.
    m.ClearQueue();
    m.EndLoad(false);
    EXPECT_EQ(r.heard, (Lines{"load started, 0 jobs", "cleared"}));
    Load(m, first);
    EXPECT_FALSE(r.last.compared);
    // Two good loads in a row are compared again, so a failure affects the next load and not those
    // after it.
    Load(m, second);
    EXPECT_TRUE(r.last.compared);
    m.RemoveListener(r);
}

TEST(QueueChanges, AJobChangedAfterItWasComparedIsComparedAgain) {
    // A load compares a job once the next one is appended; a change made to it later in the
    // same load must still show, against the queue before the load. Only a load made by hand
    // does this, but it must not mislead. The second job lines up with its place, as x does,
    // or lists an id the table lacks.
    struct Case {
        const char* what;
        // Entries of the second job. An id of 99 is not in the server table, which makes this job
        // differ from the plain order of the table.
        std::vector<JobServerEntry> y;
        std::function<void(QueueModel&)> change; // after the third job was appended
        // States are given against the earlier load: x's entry was 11, is loaded as 12 and then
        // set to 17, so the line must read "11>17" and not "11>12" or "12>17".
        Lines expected;
    } cases[] = {
        {"an entry's state",
         {},
         [](QueueModel& m) { m.SetEntryState(0, 0, kFailedConnection); },
         {"order 0 1 2", "entry 0 x #0 id1 11>17"}},
        {"the job's state",
         {},
         [](QueueModel& m) { m.SetJobState(0, kJobComplete); },
         {"order 0 1 2", "job 0 x 257>256", "entry 0 x #0 id1 11>12"}},
        {"an entry inserted",
         {},
         [](QueueModel& m) { m.InsertJobServerEntry(0, E(99, 10)); },
         {"order 0 1 2", "entry 0 x #0 id1 11>12", "entry 0 x #3 id99 >10"}},
        {"the job removed",
         {},
         [](QueueModel& m) { m.RemoveJob(0); },
         {"order 1 2", "removed 0 x"}},
        {"a job's state, after one that does not line up",
         {E(99, 10)},
         [](QueueModel& m) { m.SetJobState(0, kJobComplete); },
         {"order 0 1 2", "job 0 x 257>256", "entry 0 x #0 id1 11>12", "entry 1 y #0 id99 >10"}},
    };
    for (const Case& c : cases) {
        QueueModel m;
        Recorder r(m);
        m.AddListener(r);
        const TestQueue q = Jobs({{"x", kJobActive, {E(1, 11)}}, {"y"}, {"z"}});
        Load(m, q);
        // Written out instead of calling Load, because the change has to fall between the last job
        // and EndLoad.
        m.BeginLoad();
        for (const auto& [name, id] : q.servers) {
            m.AppendServer(MakeServer(name, id));
        }
        // Differs from the 11 of the first load, so x already has a change on record when the case
        // alters it. If x is then removed, that entry line has to vanish along with the job.
        const std::vector<JobServerEntry> x = {E(1, 12)};
        m.AddLoadedEntries(m.AppendJob(MakeJob("x", 0)), x);
        m.AddLoadedEntries(m.AppendJob(MakeJob("y", 0)), c.y);
        m.AppendJob(MakeJob("z", 0));
        // z is the third job, so its index is 2. Even without entries of its own it needs this
        // call to list the table's servers as it did before.
        m.AddLoadedEntries(2, {});
        // By now x has been compared, when y was appended, and y when z was.
        c.change(m);
        // Corrections to jobs changed late must be in the report that goes out from here.
        m.EndLoad(true);
        EXPECT_EQ(Describe(m, r.last), c.expected) << c.what;
        m.RemoveListener(r);
    }
}

TEST(QueueChanges, LoadsInARow) {
    // Each load is compared with the one before, whether that one was kept anew or written
    // over the one before it.
    struct Step {
        TestQueue load;
        Lines expected;
    } steps[] = {
        {Jobs({{"x", kJobActive, {E(1, 11)}},
               {"y", kJobActive, {E(2, 12)}},
               {"z", kJobActive, {E(3, 400)}}}),
         {"not compared"}},
        {Jobs({{"x", kJobComplete, {E(1, 12)}}, {"y", kJobActive, {E(2, 12)}}}),
         {"order 0 1", "removed 2 z", "job 0 x 257>256", "entry 0 x #0 id1 11>12"}},
        {Jobs({{"x", kJobComplete, {E(1, 12)}}, {"y", kJobActive, {E(2, 300)}}, {"z"}}),
         {"order 0 1 -1", "added 2 z", "entry 1 y #1 id2 12>300"}},
        {Jobs({{"x", kJobComplete, {E(1, 10)}}, {"y", kJobActive, {E(2, 300)}}, {"z"}}),
         {"order 0 1 2", "entry 0 x #0 id1 12>10"}},
        {Jobs({{"x", kJobComplete, {E(1, 10)}},
               {"y", kJobActive, {E(2, 12)}},
               {"z", kJobActive, {E(3, 11)}}}),
         {"order 0 1 2", "entry 1 y #1 id2 300>12", "entry 2 z #2 id3 16>11"}},
        {Jobs({{"x", kJobComplete, {E(1, 10)}},
               {"y", kJobActive, {E(2, 12)}},
               {"z", kJobActive, {E(3, 11)}}}),
         {"order 0 1 2"}},
    };
    // One model serves all the steps, so a wrong copy kept by one load shows up in the report of
    // the next.
    QueueModel m;
    Recorder r(m);
    m.AddListener(r);
    for (size_t n = 0; n < std::size(steps); ++n) {
        Load(m, steps[n].load);
        EXPECT_EQ(Describe(m, r.last), steps[n].expected) << "load " << n + 1;
    }
    m.RemoveListener(r);
}

// Loads the same farm three times and checks after each load what the model keeps for the
// comparison. Three rounds are needed because the first has nothing before it and the last brings
// ids from outside the table.
TEST(QueueChanges, TheMemoryIsAboutAByteAnEntry) {
    std::vector<ServerRecord> servers;
    std::vector<FarmJob> jobs;
    MakeFarm(300, 100, true, servers, jobs);
    QueueModel m;
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            // each job also lists a server of its own that the table lacks
            for (size_t j = 0; j < jobs.size(); ++j) {
                // Each job gets a different id, so these cannot be stored once for all the jobs.
                jobs[j].entries.push_back(E(0x0B000000u + static_cast<uint32_t>(j), 12));
            }
        }
        m.BeginLoad();
        for (const ServerRecord& s : servers) {
            m.AppendServer(s);
        }
        for (const FarmJob& j : jobs) {
            m.AddLoadedEntries(m.AppendJob(j.record), j.entries);
        }
        m.EndLoad(true);
        // The limit is 30000 + 7500 + 6400 + 1200 = 45100 bytes, while keeping four bytes for each
        // entry would take 120000. The count stays at 30000 in the last round too, so the 100
        // extra entries have to fit into the spare quarter.
        const size_t entries = 300 * 100;
        // one byte an entry, the job's name and state, and the server ids once
        EXPECT_LT(m.Memory().MemoryBytes(), entries + entries / 4 + 100 * 64 + 300 * 4)
            << "round " << round;
    }
}

TEST(QueueModelNotices, EachChangeIsToldOnceDone) {
    QueueModel m;
    // Loaded before the listener is added, so the notices of this load are not in the list.
    Load(m, Jobs({{"x", kJobActive, {E(1, 11)}}, {"y"}}));
    Recorder r(m);
    m.AddListener(r);
    m.AddListener(r); // once is enough
    m.SetJobState(1, kJobInactive);
    // The valid jobs are 0 and 1. An index out of range changes nothing and is not told, and the
    // same goes for entry 3 of a job with three servers and for job -1.
    m.SetJobState(2, kJobInactive);
    m.SetEntryState(0, 0, kFailedRendering);
    m.SetEntryState(0, 3, kFailedRendering);
    m.SetEntryState(-1, 0, kFailedRendering);
    m.RemoveJob(0);
    // One job is left at this point, so index 5 is ignored as well.
    m.RemoveJob(5);
    m.RemoveAllJobs();
    m.ClearQueue();
    // Nine calls give five lines: the four with a bad index are silent, and r hears each of the
    // others once although it was added twice.
    EXPECT_EQ(r.heard, (Lines{"job 1 state 258 (model 258)", "entry 0.0 state 12 (model 12)",
                              "removed 0 x, 1 left", "all jobs removed, 3 servers", "cleared"}));
    r.heard.clear();
    Load(m, Jobs({{"x"}}));
    // The load follows a ClearQueue, so it is told without "compared".
    EXPECT_EQ(r.heard, (Lines{"load started, 0 jobs", "loaded, 1 jobs"}));
    // One removal is enough after adding twice; the size stays at 2 below because the next
    // clearing is not heard.
    m.RemoveListener(r);
    m.ClearQueue();
    EXPECT_EQ(r.heard.size(), 2u);
}

TEST(QueueModelNotices, ListenersInTheOrderAddedAndRemovedWhileTold) {
    QueueModel m;
    Lines log;
    // Writes its name when the queue is cleared and then runs an action of its own, which lets a
    // test change the listener list in the middle of a notice.
    struct Named : QueueListener {
        Lines& log;
        std::string name;
        std::function<void()> then;
        Named(Lines& l, std::string n) : log(l), name(std::move(n)) {}
        void QueueCleared() override {
            log.push_back(name);
            if (then) {
                then();
            }
        }
    };
    Named a(log, "a");
    Named b(log, "b");
    Named c(log, "c");
    Named late(log, "late");
    m.AddListener(a);
    m.AddListener(b);
    m.AddListener(c);
    // a takes b and itself off and adds another while the notice runs
    a.then = [&] {
        m.RemoveListener(b);
        m.RemoveListener(a);
        m.AddListener(late);
    };
    m.ClearQueue();
    // b was on the list when the notice began but is skipped once removed, and c is still reached
    // although a took itself off. late is not told of the notice during which it was added.
    EXPECT_EQ(log, (Lines{"a", "c"}));
    log.clear();
    m.ClearQueue();
    EXPECT_EQ(log, (Lines{"c", "late"}));

    // a listener that changes the model inside a notice: the inner notice is told in full
    log.clear();
    bool nested = false;
    c.then = [&] {
        // The flag keeps the inner clearing from starting another one, which would never end.
        if (!nested) {
            nested = true;
            m.RemoveListener(late);
            m.ClearQueue();
        }
    };
    m.ClearQueue();
    // The first c comes from the outer notice and the second from the ClearQueue inside it. late
    // was removed before the inner call, so it is in neither.
    EXPECT_EQ(log, (Lines{"c", "c"}));

    // a copy of a model is listened to by nobody
    log.clear();
    // The copy is cleared while c is still on the list of m, so an empty log shows that the
    // listeners were not copied along.
    QueueModel copy = m;
    copy.ClearQueue();
    EXPECT_TRUE(log.empty());
    m.RemoveListener(c);
}

using LoadChanges = SessionFixture;

TEST_F(LoadChanges, TwoLoadsOverTheWire) {
    // Sent out of name order on purpose: the entry indexes expected later follow the names and not
    // the order on the wire.
    const std::vector<ServerRecord> servers = {MakeServer("zeta", 2), MakeServer("Alpha", 1)};
    std::vector<ServerRecord> more = servers;
    more.push_back(MakeServer("mid", 3));
    JobRecord shot = MakeJob("shot", 0);
    // Built while shot is still active. Its state is changed only afterwards, so the two replies
    // differ in it.
    const Bytes firstJobs =
        LjobReply({{shot, {{2, kAssignedActive, 0, 0}}}, {MakeJob("old", 0), {}}});
    shot.state = kJobComplete;
    const Bytes secondJobs =
        LjobReply({{shot, {{2, kFailedRendering, 0, 0}}}, {MakeJob("fresh", 0), {}}});

    ScriptPeer peer;
    Handshake(peer);
    peer.Expect("LIST").Reply(ListReply(servers)).Expect("LJOB").Reply(firstJobs);
    peer.Expect("LIST").Reply(ListReply(more)).Expect("LJOB").Reply(secondJobs);
    // connecting again: whatever the queue holds was so at connect time
    peer.AcceptNext();
    Handshake(peer);
    peer.Expect("LIST").Reply(ListReply(more)).Expect("LJOB").Reply(secondJobs);
    peer.Start();

    Recorder r(model);
    // Added before connecting, so the load made while connecting is heard too.
    model.AddListener(r);
    ConnectTo(peer);
    ASSERT_EQ(loadResult, 1);
    EXPECT_EQ(r.heard, (Lines{"load started, 0 jobs", "loaded, 2 jobs"}));
    EXPECT_EQ(Describe(model, r.last), Lines{"not compared"});

    r.heard.clear();
    // A reload on the open session, which is compared with the load made at connect time.
    ASSERT_EQ(session.LoadQueue(window), 1);
    EXPECT_EQ(r.heard, (Lines{"load started, 0 jobs", "loaded, compared, 2 jobs"}));
    // shot's servers in name order: Alpha, mid, zeta
    EXPECT_EQ(Describe(model, r.last),
              (Lines{"order 0 -1", "added 1 fresh", "removed 1 old", "job 0 shot 257>256",
                     "entry 0 shot #1 id3 >16", "entry 0 shot #2 id2 11>12"}));

    r.heard.clear();
    ConnectTo(peer);
    ASSERT_EQ(loadResult, 1);
    // Connecting anew clears the model first. The reply is the same as in the load before, yet the
    // result must be "not compared" and not a report without changes.
    EXPECT_EQ(r.heard, (Lines{"cleared", "load started, 0 jobs", "loaded, 2 jobs"}));
    EXPECT_EQ(Describe(model, r.last), Lines{"not compared"});
    model.RemoveListener(r);
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace
