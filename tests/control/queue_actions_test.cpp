// The queue actions against a scripted manager: what each asks under each preference, what it
// sends for each answer, what it changes in the model and what it asks of the window; the
// read-only walk; a state that moves under a question; a connection lost mid-command.

#include "control/queue_actions.h"
#include "support/farm_bytes.h"
#include "support/session_fixture.h"
#include "support/test_prompter.h"

#include <gtest/gtest.h>

namespace {

// The request builders return arrays whose size depends on the request, while the scripted peer
// compares Bytes; deducing N lets one helper serve them all.
template <size_t N>
Bytes B(const std::array<uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

// The window as the actions see it; subscribed to the model, it also records the state
// notices that make the tree's icons follow ("icons" and the job).
struct RecordingHost : ActionsHost, QueueListener {
    // Null until the fixture's constructor sets it; CurrentSelection dereferences it without a
    // check.
    const QueueModel* model = nullptr;
    // The selection is held as names and resolved against the model at each call. After a reload
    // it therefore finds a job at its new index, or no longer finds one that is gone.
    int kind = kKindNone;
    std::string job;
    std::string server;
    std::vector<std::string> calls;
    bool actionInProgress = false;
    // Kept apart from calls, so the expected call lists need not mention the cursor.
    std::vector<bool> waits;

    QueueSelection CurrentSelection() override {
        return ResolveSelection(*model, kind, job, server);
    }
    void SetActionInProgress(bool on) override {
        actionInProgress = on;
        calls.push_back(on ? "action on" : "action off");
    }
    void SetWaitCursor(bool wait) override { waits.push_back(wait); }
    void Refresh() override { calls.push_back("refresh"); }
    void ArmPostDeletionRefresh() override { calls.push_back("refresh in 5 s"); }
    void JobRemoved(int, std::string_view name) override {
        calls.push_back("delete item " + std::string(name));
    }
    void JobStateSet(int j, uint16_t) override { calls.push_back("icons " + std::to_string(j)); }
    // Writes the same text as a job's state notice and drops the entry index, so "icons 0" alone
    // does not tell whether the job or one of its servers changed.
    void EntryStateSet(int j, int, int32_t) override {
        calls.push_back("icons " + std::to_string(j));
    }
    void OpenServerProperties(std::optional<uint32_t> id) override {
        calls.push_back("properties " + (id ? std::to_string(*id) : std::string("none")));
    }
};

using Calls = std::vector<std::string>;

// Puts QueueActions between the scripted manager and two recorders: prompter keeps the questions
// and host the effects on the window. A test scripts the farm, adds the requests it expects in the
// order they will be sent, connects, then selects and runs commands.
class Actions : public SessionFixture {
  protected:
    Actions() : actions(session, model, prompter, host, preferences) {
        host.model = &model;
        model.AddListener(host);
    }
    // The model belongs to the base class and outlives host, a member of this one, so host has to
    // leave the model's listeners before it is destroyed.
    ~Actions() override { model.RemoveListener(host); }

    // Two jobs: "shot" (active) with r1 (id 7) failed and r2 (id 8) working; "done" complete.
    void ScriptFarm(ScriptPeer& peer, int32_t readOnly = 0) {
        // The script is played in order, so a test's own Expect calls go after this one and before
        // Connect. A readOnly of 1 makes the session read-only.
        Handshake(peer, readOnly);
        JobRecord shot = MakeJob("shot", 2, 30);
        shot.state = kJobActive;
        // Lists no servers, yet once loaded it has an entry for r1 and one for r2, both excluded;
        // the tests that look at entries 0 and 1 of "done" rely on that.
        JobRecord done = MakeJob("done", 0, 31);
        done.state = kJobComplete;
        peer.Expect("LIST").Reply(ListReply({MakeServer("r1", 7), MakeServer("r2", 8)}));
        peer.Expect("LJOB").Reply(LjobReply(
            {{shot, {{7, kFailedRendering, 0, 0}, {8, kAssignedActive, 0, 0}}}, {done, {}}}));
    }
    // Only stores names; whether they still exist is settled when a command asks for the
    // selection. A job is selected by leaving server empty.
    void Select(int kind, std::string job, std::string server = {}) {
        host.kind = kind;
        host.job = std::move(job);
        host.server = std::move(server);
    }
    // Both lookups are used as indexes without a check, and a job that is gone is found at -1, so
    // call this only for a job and a server still in the model.
    int32_t EntryState(const std::string& job, uint32_t server) const {
        const int j = model.FindJobByName(job);
        return model.Job(j).entries[static_cast<size_t>(model.FindJobServerEntry(j, server))].state;
    }
    // What a refresh under a question does to the model: a load of the same servers and the
    // jobs named, in that order (a job not named is gone).
    void Reload(const std::vector<std::string>& jobs) {
        // A copy, because the loops below read the old servers and jobs while the model itself is
        // being rebuilt.
        const QueueModel before = model;
        model.BeginLoad();
        for (const ServerRecord& server : before.Servers()) {
            model.AppendServer(server);
        }
        // Each name must be in the queue as it stood, since the index found is not checked. With
        // {"done", "shot"}, "shot" moves from index 0 to 1 and "done" takes index 0.
        for (const std::string& name : jobs) {
            const JobEntry& job = before.Job(before.FindJobByName(name));
            std::vector<JobServerEntry> listed;
            // The states are carried over, so a server that had failed before the reload is still
            // failed after it and can still be activated.
            for (const JobServer& e : job.entries) {
                listed.push_back({e.serverId, e.state, 0, 0});
            }
            model.AddLoadedEntries(model.AppendJob(job.record), listed);
        }
        model.EndLoad(true);
    }
    // Every box shown is in here, in order, error messages as well as questions, each as "caption:
    // text".
    std::vector<std::string> Questions() const {
        std::vector<std::string> out;
        for (const auto& a : prompter.asked) {
            out.push_back(a.caption + ": " + a.text);
        }
        return out;
    }

    // Both confirmations start on. A test may switch one off after the fixture is built and the
    // next command follows it, because actions looks at this very object.
    Preferences preferences{.autoConnect = true,
                            .autoRefresh = true,
                            .refreshRate = 1,
                            .confirmActivation = true,
                            .confirmDeletion = true,
                            .drop = DropPosition::After};
    TestPrompter prompter;
    RecordingHost host;
    // Declared last, so the preferences, prompter and host it is given are constructed before it
    // and destroyed after it.
    QueueActions actions;
};

TEST_F(Actions, ActivationAsksAsThePreferenceSaysAndSendsTheNewState) {
    ScriptPeer peer;
    ScriptFarm(peer);
    peer.Expect(B(BuildUPST("shot", kJobInactive))).ReplyInt32(0); // the answer is not examined
    peer.Expect(B(BuildUPSV("shot", 7))).ReplyInt32(1);
    peer.Expect(B(BuildUPST("shot", kJobActive))).ReplyInt32(1);
    Connect(peer);

    Select(kKindJob, "shot");
    prompter.answers = {PromptAnswer::No};
    actions.OnActivateDeactivate(); // No: nothing sent
    prompter.answers = {PromptAnswer::Yes};
    actions.OnActivateDeactivate();
    EXPECT_EQ(model.Job(0).record.state, kJobInactive);
    // The answer list is used up by now. A question without a scripted answer takes its default
    // button, which is Yes for a plain YesNo box, so this activation goes through.
    Select(kKindServer, "shot", "r1");
    actions.OnActivateDeactivate();
    EXPECT_EQ(EntryState("shot", 7), kAssignedIdle);
    Select(kKindServer, "shot", "r2"); // working: a server is never deactivated
    actions.OnActivateDeactivate();
    Select(kKindJob, "done"); // complete: nothing
    actions.OnActivateDeactivate();
    EXPECT_EQ(Questions(), (std::vector<std::string>{
                               "Deactivation Confirmation: Confirm Job Deactivation?",
                               "Deactivation Confirmation: Confirm Job Deactivation?",
                               "Activation Confirmation: Confirm Failed Server Activation?"}));
    for (const auto& a : prompter.asked) {
        EXPECT_EQ(a.icon, MessageIcon::Question);
        EXPECT_EQ(a.buttons, PromptButtons::YesNo);
    }

    preferences.confirmActivation = false; // asks nothing now
    prompter.asked.clear();
    // The job was deactivated above, so the same command now goes the other way and sends
    // kJobActive.
    Select(kKindJob, "shot");
    actions.OnActivateDeactivate();
    EXPECT_TRUE(prompter.asked.empty());
    // One pair for each command that sent something: the deactivation, r1's activation and the
    // activation without a question. The declined question, the working server and the complete
    // job leave no trace.
    EXPECT_EQ(host.calls,
              (Calls{"icons 0", "refresh", "icons 0", "refresh", "icons 0", "refresh"}));
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Actions, DeletingAJobArmsTheRefreshOrReportsTheRefusal) {
    ScriptPeer peer;
    ScriptFarm(peer);
    // Three OnDelete calls, two requests: the first call is declined and sends nothing, the second
    // meets the 0 and the third the 1.
    peer.Expect(B(BuildDELE("shot"))).ReplyInt32(0);
    peer.Expect(B(BuildDELE("shot"))).ReplyInt32(1);
    Connect(peer);

    Select(kKindJob, "shot");
    // Covers the first question only; the second falls back to the default, Yes, and so reaches
    // the manager.
    prompter.answers = {PromptAnswer::No};
    actions.OnDelete();
    actions.OnDelete(); // refused by the manager
    preferences.confirmDeletion = false;
    actions.OnDelete();
    EXPECT_EQ(Questions(),
              (std::vector<std::string>{
                  "Job Deletion Confirmation: Are you sure you want to delete job shot",
                  "Job Deletion Confirmation: Are you sure you want to delete job shot",
                  "Error: Error while deleting shot"}));
    // The third box is the report of the refusal, not a question; the last deletion adds none
    // because its confirmation is off.
    EXPECT_EQ(prompter.asked[2].icon, MessageIcon::Error);
    // Even the declined deletion raises the flag and drops it again. Only the accepted one removes
    // the tree item, and it arms a delayed refresh where the other commands refresh at once.
    EXPECT_EQ(host.calls, (Calls{"action on", "action off", "action on", "action off", "action on",
                                 "delete item shot", "refresh in 5 s", "action off"}));
    EXPECT_EQ(model.FindJobByName("shot"), -1);
    EXPECT_EQ(model.JobCount(), 1);
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Actions, UnassigningAlwaysAsksAndARefusalIsSilent) {
    ScriptPeer peer;
    ScriptFarm(peer);
    // The same request twice: after the 0 the entry keeps its state and no box appears, after the
    // 1 it becomes excluded.
    peer.Expect(B(BuildDSRV("shot", 8))).ReplyInt32(0);
    peer.Expect(B(BuildDSRV("shot", 8))).ReplyInt32(1);
    Connect(peer);
    preferences.confirmDeletion = false; // does not cover unassigning

    Select(kKindServer, "shot", "r2");
    actions.OnDelete();
    EXPECT_EQ(EntryState("shot", 8), kAssignedActive);
    actions.OnDelete();
    EXPECT_EQ(EntryState("shot", 8), kExcludedFromJob);
    actions.OnDelete(); // excluded already: left alone, not asked
    // Parentheses matter here: this is the count and value constructor, giving two equal questions
    // for three OnDelete calls.
    EXPECT_EQ(
        Questions(),
        (std::vector<std::string>(
            2, "Server Unassignment Confirmation: Are you sure you want to unassign server r2")));
    // From the accepted unassignment alone; the refused one causes neither a state notice nor a
    // refresh.
    EXPECT_EQ(host.calls, (Calls{"icons 0", "refresh"}));
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Actions, TheWholeQueueGoesJobByJobThenOneRefresh) {
    ScriptPeer peer;
    ScriptFarm(peer);
    // The model still ends up with no jobs: the command empties it whatever the manager answered
    // for each one, and the refresh it asks for brings back what the manager kept.
    peer.Expect(B(BuildDELE("shot"))).ReplyInt32(0); // refusals are silent
    peer.Expect(B(BuildDELE("done"))).ReplyInt32(1);
    Connect(peer);
    actions.OnDeleteEntireQueue(); // Enter answers No: its default button
    EXPECT_EQ(model.JobCount(), 2);
    prompter.answers = {PromptAnswer::Yes};
    actions.OnDeleteEntireQueue();
    EXPECT_EQ(model.JobCount(), 0);
    // Asked twice with the same count, which shows that the declined first round left both jobs in
    // place.
    EXPECT_EQ(Questions(), (std::vector<std::string>(
                               2, "Queue Deletion Confirmation: Are you sure you want to delete "
                                  "ALL jobs (2 jobs on 127.0.0.1)")));
    for (const auto& a : prompter.asked) {
        EXPECT_EQ(a.buttons, PromptButtons::YesNoDefaultNo);
    }
    // A single pair for two calls: unlike the deletion of one job, a declined question here does
    // not raise the flag. The jobs also go without a "delete item" for each, so the tree relies on
    // the refresh.
    EXPECT_EQ(host.calls, (Calls{"action on", "refresh", "action off"}));
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Actions, AConnectionLostInTheMiddleStopsTheCommand) {
    ScriptPeer peer;
    ScriptFarm(peer);
    // The peer closes instead of answering and the script ends there, so a DELE for "done" would
    // have nothing to match.
    peer.Expect(B(BuildDELE("shot"))).Close(); // the second job is never asked for
    Connect(peer);
    prompter.answers = {PromptAnswer::Yes};
    actions.OnDeleteEntireQueue();
    EXPECT_FALSE(session.SessionExists());
    // No refresh is asked for once the session is gone, but the flag still has to come down, or
    // the window would stay marked as busy.
    EXPECT_EQ(host.calls, (Calls{"action on", "action off"}));
    EXPECT_FALSE(host.actionInProgress);
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Actions, AJobGoneUnderTheQuestionIsLeftAlone) {
    ScriptPeer peer;
    ScriptFarm(peer);
    Connect(peer);
    // a refresh inside the question's event loop: the job is no longer in the queue
    prompter.whileAsked = [this] { Reload({"done"}); };
    // With no scripted answer the question gets Yes, so it is the second lookup by name, after the
    // question, that keeps the request from being sent.
    Select(kKindJob, "shot");
    actions.OnActivateDeactivate();
    EXPECT_EQ(prompter.asked.size(), 1u);
    Select(kKindServer, "shot", "r1");
    actions.OnActivateDeactivate(); // cannot be found to begin with: not even asked
    EXPECT_EQ(prompter.asked.size(), 1u);
    // Reload causes none of the notices recorded here either, so an entry in this list could only
    // come from a command.
    EXPECT_TRUE(host.calls.empty());
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty()); // nothing was sent
}

// A refresh inside a server action's question: the job gone (nothing sent), or reloaded in
// another place (the request and the model change go to the job found again, not to the one
// that took its old place).
TEST_F(Actions, AServerActionFindsItsEntryAgainAfterTheQuestion) {
    // "shot" loads at index 0. This reload puts it at 1 and "done" at 0, so an index kept from
    // before the question would now point at "done".
    const auto reloadShotLast = [this] { Reload({"done", "shot"}); };
    const auto dropShot = [this] { Reload({"done"}); };
    struct Case {
        const char* what;
        std::string server;
        bool reloaded; // else gone
        Bytes sent;    // empty: nothing
        int32_t after; // the entry's state in "shot" afterwards, when it is there
    } cases[] = {
        {"activate a failed server, job gone", "r1", false, {}, 0},
        {"activate a failed server, job moved", "r1", true, B(BuildUPSV("shot", 7)), kAssignedIdle},
        {"unassign, job gone", "r2", false, {}, 0},
        {"unassign, job moved", "r2", true, B(BuildDSRV("shot", 8)), kExcludedFromJob},
    };
    // Connect loads the farm afresh, so each case starts with r1 failed and r2 working even though
    // the fixture's model is shared by all four.
    for (const Case& c : cases) {
        ScriptPeer peer;
        ScriptFarm(peer);
        if (!c.sent.empty()) {
            peer.Expect(c.sent).ReplyInt32(1);
        }
        Connect(peer);
        host.calls.clear();
        // The two lambdas have different types; wrapping one in std::function gives the
        // conditional a common type to convert the other to.
        prompter.whileAsked = c.reloaded ? std::function<void()>(reloadShotLast) : dropShot;
        Select(kKindServer, "shot", c.server);
        if (c.server == "r1") {
            actions.OnActivateDeactivate();
        } else {
            actions.OnDelete();
        }
        prompter.whileAsked = nullptr;
        if (c.reloaded) {
            EXPECT_EQ(EntryState("shot", c.server == "r1" ? 7 : 8), c.after) << c.what;
            // "done" now stands where "shot" was, and both its entries were excluded from the
            // start; a change made through the old index would show up here.
            const int done = model.FindJobByName("done");
            EXPECT_EQ(model.Job(done).entries[0].state, kExcludedFromJob) << c.what;
            EXPECT_EQ(model.Job(done).entries[1].state, kExcludedFromJob) << c.what;
            // Index 1 is the job's new place, so the state notice follows the job that was found
            // again.
            EXPECT_EQ(host.calls, (Calls{"icons 1", "refresh"})) << c.what;
        } else {
            EXPECT_TRUE(host.calls.empty()) << c.what;
        }
        session.CloseSession();
        EXPECT_TRUE(peer.Finish().empty()) << c.what;
    }
}

// Each control command blocks on its answer: the wait cursor shows for exactly that long.
TEST_F(Actions, EveryControlCommandRunsUnderTheWaitCursor) {
    ScriptPeer peer;
    ScriptFarm(peer);
    // In the order of the commands below. Deactivating the job leaves r1 failed, so its activation
    // is still possible afterwards.
    peer.Expect(B(BuildUPST("shot", kJobInactive))).ReplyInt32(1);
    peer.Expect(B(BuildUPSV("shot", 7))).ReplyInt32(1);
    peer.Expect(B(BuildDSRV("shot", 8))).ReplyInt32(1);
    peer.Expect(B(BuildDELE("shot"))).ReplyInt32(1);
    peer.Expect(B(BuildDELE("done"))).ReplyInt32(1);
    Connect(peer);
    Select(kKindJob, "shot");
    actions.OnActivateDeactivate();
    Select(kKindServer, "shot", "r1");
    actions.OnActivateDeactivate();
    Select(kKindServer, "shot", "r2");
    actions.OnDelete();
    Select(kKindJob, "shot");
    actions.OnDelete();
    // This question defaults to No, so Yes has to be scripted. "shot" is already gone, which
    // leaves one DELE, for "done".
    prompter.answers = {PromptAnswer::Yes};
    actions.OnDeleteEntireQueue();
    // Five requests, five wait and arrow pairs, compared as a whole: an extra wait around a
    // question, or an arrow left out after an answer, would make the lists differ.
    std::vector<bool> expected;
    for (int request = 0; request < 5; ++request) {
        expected.insert(expected.end(), {true, false});
    }
    EXPECT_EQ(host.waits, expected);
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Actions, ReadOnlySendsNothingAndAsksNothing) {
    ScriptPeer peer;
    ScriptFarm(peer, 1);
    Connect(peer);
    // The first element spells out the tuple so that the list's type can be deduced from it; the
    // bare braces after it are converted to that type.
    for (auto [kind, job, server] : {std::tuple{kKindJob, "shot", ""},
                                     {kKindServer, "shot", "r1"},
                                     {kKindServer, "shot", "r2"},
                                     {kKindRoot, "", ""}}) {
        Select(kind, job, server);
        actions.OnActivateDeactivate();
        actions.OnDelete();
        actions.OnDeleteEntireQueue();
        actions.OnProperties();
    }
    EXPECT_TRUE(prompter.asked.empty());
    // Stricter than sending nothing: the action flag is not raised, no refresh is asked for and
    // the properties do not open either.
    EXPECT_TRUE(host.calls.empty());
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(Actions, PropertiesOpenForTheEntrysOwnServer) {
    ScriptPeer peer;
    ScriptFarm(peer);
    Connect(peer);
    // A selected job opens nothing, so the single call recorded comes from r2, by the id 8 of its
    // entry.
    Select(kKindJob, "shot");
    actions.OnProperties();
    Select(kKindServer, "shot", "r2");
    actions.OnProperties();
    EXPECT_EQ(host.calls, (Calls{"properties 8"}));
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace

// --- many jobs at once -------------------------------------------------------------------

class ManyJobs : public Actions {
  protected:
    // "a", "b", "c" active, "d" inactive; "a" with r1 failed and r2 failed to connect, "b"
    // with r1 failed.
    void ScriptMany(ScriptPeer& peer, int32_t readOnly = 0) {
        // "a" has one server that failed rendering and one that failed to connect. A retry counts
        // both kinds, so "a" and "b" together have three failed servers, while "c" has none and
        // "d" lists no servers.
        Handshake(peer, readOnly);
        auto job = [](const char* name, uint16_t state, int32_t id) {
            JobRecord r = MakeJob(name, 2, id);
            r.state = state;
            return r;
        };
        peer.Expect("LIST").Reply(ListReply({MakeServer("r1", 7), MakeServer("r2", 8)}));
        peer.Expect("LJOB").Reply(LjobReply(
            {{job("a", kJobActive, 1), {{7, kFailedRendering, 0, 0}, {8, kFailedConnection, 0, 0}}},
             {job("b", kJobActive, 2), {{7, kFailedRendering, 0, 0}, {8, kAssignedActive, 0, 0}}},
             {job("c", kJobActive, 3), {{7, kAssignedIdle, 0, 0}, {8, kAssignedIdle, 0, 0}}},
             {job("d", kJobInactive, 4), {}}}));
    }
};

// The cases pin down how a list of jobs is handled: requests follow the order the names are given
// in, not the queue's; the first job's state sets the direction for all; jobs the command does not
// apply to drop out of the question and its count. From c, a, d, b, with c active, d is left out
// and 3 jobs remain: c, a, b.
TEST_F(ManyJobs, OneQuestionThenEachJobsRequestThenOneRefresh) {
    struct Case {
        const char* what;
        std::vector<std::string> jobs;
        std::function<void(QueueActions&, const std::vector<std::string>&)> act;
        // In the order they must arrive. For a retry there is one request per failed server, so
        // "a" appears twice.
        std::vector<Bytes> sent;
        // A single remaining job gets the singular wording. Of several, at most three are named
        // and the rest counted, as in "a, b, c and 1 more" for four.
        std::string question;
        PromptButtons buttons;
        // The numbers are queue indexes: "icons 2", "icons 0", "icons 1" are c, a, b. However many
        // requests were sent, the refresh comes once, after the last.
        Calls calls;
    } cases[] = {
        {"deactivate three; the inactive one is left out",
         {"c", "a", "d", "b"},
         [](QueueActions& q, const auto& j) { q.ActivateDeactivateJobs(j); },
         {B(BuildUPST("c", kJobInactive)), B(BuildUPST("a", kJobInactive)),
          B(BuildUPST("b", kJobInactive))},
         "Deactivation Confirmation: Deactivate 3 jobs: c, a, b?",
         PromptButtons::YesNo,
         {"icons 2", "icons 0", "icons 1", "refresh"}},
        {"the first job decides: activate",
         {"d", "a"},
         [](QueueActions& q, const auto& j) { q.ActivateDeactivateJobs(j); },
         {B(BuildUPST("d", kJobActive))},
         "Activation Confirmation: Confirm Job Activation?",
         PromptButtons::YesNo,
         {"icons 3", "refresh"}},
        {"delete four: No is the default, so Yes is asked for",
         {"a", "b", "c", "d"},
         [](QueueActions& q, const auto& j) { q.DeleteJobs(j); },
         {B(BuildDELE("a")), B(BuildDELE("b")), B(BuildDELE("c")), B(BuildDELE("d"))},
         "Job Deletion Confirmation: Delete 4 jobs: a, b, c and 1 more?",
         PromptButtons::YesNoDefaultNo,
         {"action on", "delete item a", "delete item b", "delete item c", "delete item d",
          "refresh in 5 s", "action off"}},
        {"retry the failed servers of two jobs",
         {"a", "c", "b"},
         [](QueueActions& q, const auto& j) { q.RetryFailedServers(j); },
         {B(BuildUPSV("a", 7)), B(BuildUPSV("a", 8)), B(BuildUPSV("b", 7))},
         "Activation Confirmation: Retry the 3 failed servers of 2 jobs: a, b?",
         PromptButtons::YesNo,
         {"icons 0", "icons 0", "icons 1", "refresh"}},
        {"retry one job's",
         {"b"},
         [](QueueActions& q, const auto& j) { q.RetryFailedServers(j); },
         {B(BuildUPSV("b", 7))},
         "Activation Confirmation: Retry the failed server of b?",
         PromptButtons::YesNo,
         {"icons 1", "refresh"}},
    };
    for (const Case& c : cases) {
        ScriptPeer peer;
        ScriptMany(peer);
        for (const Bytes& request : c.sent) {
            peer.Expect(request).ReplyInt32(1);
        }
        Connect(peer);
        host.calls.clear();
        prompter.asked.clear();
        // Scripted for every case, since a deletion of several jobs would otherwise be answered No
        // by default.
        prompter.answers = {PromptAnswer::Yes};
        c.act(actions, c.jobs);
        EXPECT_EQ(Questions(), std::vector<std::string>{c.question}) << c.what;
        ASSERT_EQ(prompter.asked.size(), 1u) << c.what;
        EXPECT_EQ(prompter.asked[0].buttons, c.buttons) << c.what;
        EXPECT_EQ(host.calls, c.calls) << c.what;
        session.CloseSession();
        EXPECT_TRUE(peer.Finish().empty()) << c.what;
    }
}

// A job gone under the question is skipped; No, Enter on a deletion, and a read-only session
// send nothing.
TEST_F(ManyJobs, GoneJobsAndRefusalsSendNothing) {
    {
        ScriptPeer peer;
        ScriptMany(peer);
        peer.Expect(B(BuildDELE("a"))).ReplyInt32(1);
        peer.Expect(B(BuildDELE("c"))).ReplyInt32(1);
        Connect(peer);
        prompter.answers = {PromptAnswer::Yes};
        // Drops "b" while the question about a, b and c is open. The answer still holds for the
        // other two, and "c", moved from index 2 to 1, is found by its name.
        prompter.whileAsked = [this] { Reload({"a", "c", "d"}); };
        actions.DeleteJobs({"a", "b", "c"});
        prompter.whileAsked = nullptr;
        EXPECT_EQ(model.FindJobByName("a"), -1);
        EXPECT_EQ(model.FindJobByName("c"), -1);
        session.CloseSession();
        EXPECT_TRUE(peer.Finish().empty());
    }
    {
        ScriptPeer peer;
        ScriptMany(peer);
        Connect(peer);
        prompter.asked.clear();
        actions.DeleteJobs({"a", "b"}); // Enter: No
        // The deletion above needed no scripted answer, but activation and retry default to Yes,
        // so their No has to be given each time.
        prompter.answers = {PromptAnswer::No};
        actions.ActivateDeactivateJobs({"a", "b"});
        prompter.answers = {PromptAnswer::No};
        actions.RetryFailedServers({"a", "b"});
        EXPECT_EQ(prompter.asked.size(), 3u);
        // This block's own Connect loaded the four jobs again, so the deletions of the first block
        // do not count here.
        EXPECT_EQ(model.JobCount(), 4);
        session.CloseSession();
        EXPECT_TRUE(peer.Finish().empty());
    }
    {
        ScriptPeer peer;
        ScriptMany(peer, 1);
        Connect(peer);
        prompter.asked.clear();
        actions.DeleteJobs({"a", "b"});
        actions.ActivateDeactivateJobs({"a", "b"});
        actions.RetryFailedServers({"a", "b"});
        // In a read-only session each command stops before its question, not merely before its
        // request.
        EXPECT_TRUE(prompter.asked.empty());
        session.CloseSession();
        EXPECT_TRUE(peer.Finish().empty());
    }
}
