// ovra-cli against the real simulator: each sub-command's output parsed and held against what
// the window's own functions make of the same queue, the exit statuses, the read-only refusal,
// a wait that sees a completion, and a log followed until interrupted.

#include "cli/cli_text.h"
#include "cli_process.h"
#include "details/job_overview.h"
#include "details/log_grammar.h"
#include "details/tab_fills.h"
#include "report/report_writer.h"
#include "support/files.h"
#include "support/operator_client.h"
#include "support/sim_process.h"
#include "support/working_directory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace {

// A separator at the very end adds no empty part: "a\nb\n" gives two parts, and an empty text
// gives none. The line counts below rely on this, since each output line ends in a line feed.
std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at)) {
        parts.push_back(part);
    }
    return parts;
}

// The check is a non-fatal one because the function has to return a value. After a parse error the
// caller gets a null document, whose array and object are empty, and the printed text shows what
// the command really wrote.
QJsonDocument Json(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document;
}

// A missing key or a value that is not a string reads as an empty string, so a comparison with a
// real name fails instead of crashing.
std::string Str(const QJsonValue& v) {
    return v.toString().toStdString();
}

// The rows as a JSON listing gives them.
DetailRows JsonRows(const QJsonArray& rows) {
    DetailRows out;
    for (const QJsonValue& r : rows) {
        const QJsonObject o = r.toObject();
        out.push_back({o["heading"].toBool(), Str(o["label"]), Str(o["value"])});
    }
    return out;
}

// Each test starts a simulator with Start, runs the command against it with Cli, and can look in
// Requests for what reached the manager. Manager and Cli need a running simulator, because the
// port is taken from it. The members' order matters: requestLog is built from folder's path and so
// must be declared after it.
class CliTest : public ::testing::Test {
  protected:
    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), {"--request-log", requestLog});
        sim = std::make_unique<SimProcess>(args);
        ASSERT_TRUE(sim->Running()) << sim->Errors();
    }
    std::string Manager() const { return "127.0.0.1:" + std::to_string(sim->Port()); }
    CliResult Cli(std::vector<std::string> args) {
        // The manager goes in front of the sub-command, so a test's own list begins with the
        // command or with another general option such as --timeout.
        args.insert(args.begin(), {"--manager", Manager()});
        return CliProcess::Run(args, Folder());
    }
    std::string Folder() const { return folder.path().toStdString(); }
    std::string Requests() const { return ReadWholeFile(requestLog); }

    QTemporaryDir folder;
    // the test's own client keeps its log cache out of the way
    TemporaryWorkingDirectory cwd;
    // Kept beside the folder and not inside it, because several tests require the folder to be
    // empty after a run. The process id keeps test processes that run at the same time from
    // sharing a log.
    std::string requestLog =
        folder.path().toStdString() + "/../ovra-cli-requests-" + std::to_string(::getpid());
    std::unique_ptr<SimProcess> sim;

    void TearDown() override { std::remove(requestLog.c_str()); }
};

// In queue order: the name at index j is expected at position j + 1. The order test also derives
// its expected queue from this list.
const std::vector<std::string> kDemoJobs = {
    "Intro_Flythrough", "Logo_Spin",  "Ocean_Waves", "Robot_Walk",   "Night_City",
    "Titles_Final",     "Crash_Test", "Sunset_Pan",  "Explosion_FX", "Product_Shot"};

// The expected values are read through the session first, then compared with two separate runs of
// the command, so the queue must stand still in between. The inner block ends the test's own
// client before the command connects.
TEST_F(CliTest, JobsListsTheQueueAsTheJobsTableWordsIt) {
    Start({"--scenario", "demo", "--speed", "0"});
    struct Expected {
        std::string state;
        int64_t total;
        int32_t processed;
        int percent;
        JobServerCounts counts;
        std::string submitter;
    };
    std::vector<Expected> expected;
    {
        OperatorClient client(sim->Port());
        ASSERT_EQ(client.model.JobCount(), 10);
        for (int j = 0; j < client.model.JobCount(); ++j) {
            const JobRecord r = client.model.Job(j).record;
            JobProgress p{};
            ASSERT_EQ(client.session.GetJobProgress(FieldText(r.name), p), 1);
            const JobServerCounts c = CountJobServers(client.model, j);
            // The words, totals and percentages come from the same functions that the rest of the
            // program offers for a job record, so a change of wording there does not need a second
            // edit here.
            expected.push_back({JobStateWords(r.state, c), FramesWanted(r), p.framesProcessed,
                                ProgressPercent(r, p.framesProcessed), c,
                                std::string(JobSubmitter(r))});
        }
    }

    const CliResult text = Cli({"jobs"});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = Split(text.out, '\n');
    ASSERT_EQ(lines.size(), kDemoJobs.size());
    for (size_t j = 0; j < lines.size(); ++j) {
        SCOPED_TRACE(lines[j]);
        const Expected& e = expected[j];
        // The added tab keeps an empty submitter countable. A line that ends in a tab becomes one
        // that ends in two, and Split then returns the empty seventh field; with a submitter
        // present the added tab only closes that field, and the count is 7 again.
        const std::vector<std::string> f = Split(lines[j] + "\t", '\t');
        ASSERT_EQ(f.size(), 7u);
        EXPECT_EQ(f[0], std::to_string(j + 1));
        EXPECT_EQ(f[1], kDemoJobs[j]);
        EXPECT_EQ(f[2], e.state);
        EXPECT_EQ(f[3], "-/" + std::to_string(e.total)); // without --progress: not asked
        EXPECT_EQ(f[4], "-");
        EXPECT_EQ(f[5], std::to_string(e.counts.working) + "/" + std::to_string(e.counts.failed) +
                            "/" + std::to_string(e.counts.total));
        EXPECT_EQ(f[6], e.submitter);
    }
    EXPECT_EQ(Split(lines[1], '\t')[2], "Active - 1 of 7 servers failed");

    const CliResult json = Cli({"jobs", "--progress", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonArray jobs = Json(json.out).array();
    ASSERT_EQ(jobs.size(), 10);
    for (int j = 0; j < jobs.size(); ++j) {
        const QJsonObject o = jobs[j].toObject();
        const Expected& e = expected[static_cast<size_t>(j)];
        SCOPED_TRACE(Str(o["name"]));
        EXPECT_EQ(o["position"].toInt(), j + 1);
        EXPECT_EQ(Str(o["name"]), kDemoJobs[static_cast<size_t>(j)]);
        EXPECT_EQ(Str(o["state"]), e.state);
        EXPECT_EQ(o["framesTotal"].toInteger(), e.total);
        EXPECT_EQ(o["framesProcessed"].toInt(), e.processed);
        EXPECT_EQ(o["percent"].toInt(), e.percent);
        EXPECT_EQ(o["serversWorking"].toInt(), e.counts.working);
        EXPECT_EQ(o["serversFailed"].toInt(), e.counts.failed);
        EXPECT_EQ(o["serversTotal"].toInt(), e.counts.total);
        EXPECT_EQ(Str(o["submitter"]), e.submitter);
        EXPECT_FALSE(o.contains("nameBytes"));
    }
    // Without --progress the percentage is null in JSON, the counterpart of the dash in the text
    // form, so a script can tell "not asked" from 0.
    EXPECT_TRUE(Json(Cli({"jobs", "--json"}).out).array()[0].toObject()["percent"].isNull());
}

// Builds the summary, the job log and the server log from the session and the row functions, then
// expects the command to print the same rows as JSON, as text and filtered by --errors. The later
// checks lean on one fixed event of the demo queue: server delta failing frame 7 of Logo_Spin.
TEST_F(CliTest, JobServersAndLogShowTheWindowsRows) {
    Start({"--scenario", "demo", "--speed", "0"});
    DetailRows summary;
    DetailRows jobLog;
    DetailRows serverLog;
    {
        OperatorClient client(sim->Port());
        const int job = client.model.FindJobByName("Logo_Spin");
        ASSERT_GE(job, 0);
        const JobRecord r = client.model.Job(job).record;
        // The estimate is a request of its own, made only when the record and its server summary
        // call for one. A null pointer tells JobSummaryRows that there is none, while the progress
        // is fetched in either case.
        const bool wantEstimate = JobWantsEstimate(r, client.model.GetJobServerSummary(job));
        JobProgress estimate{};
        JobProgress progress{};
        if (wantEstimate) {
            client.session.GetJobProgress("Logo_Spin", estimate);
        }
        client.session.GetJobProgress("Logo_Spin", progress);
        summary = JobSummaryRows(r, wantEstimate ? &estimate : nullptr, progress, CliTimeText);
        std::string path;
        client.session.FetchJobLog("Logo_Spin", path);
        ASSERT_TRUE(ReadLogLines(path, [&](std::string_view line) {
            // Not every log line makes a row; those for which the function returns nothing are
            // left out of the expected list.
            if (auto row = JobLogRow(line)) {
                jobLog.push_back(*row);
            }
        }));
        // The lookup returns an index into Servers(), while the fetch wants the server's id, hence
        // the step through the record. The same path variable then names the server's log in place
        // of the job's.
        const int delta = client.model.FindServerByName("delta");
        client.session.FetchServerLog(client.model.Servers()[static_cast<size_t>(delta)].id, path);
        ASSERT_TRUE(ReadLogLines(path, [&](std::string_view line) {
            if (auto row = ServerLogRow(line)) {
                serverLog.push_back(*row);
            }
        }));
    }
    // Guards the comparisons below: two empty lists would be equal as well.
    ASSERT_GT(jobLog.size(), 10u);

    const CliResult job = Cli({"job", "Logo_Spin", "--json"});
    ASSERT_EQ(job.status, 0) << job.err;
    EXPECT_EQ(JsonRows(Json(job.out).object()["rows"].toArray()), summary);
    // as text: a heading alone, a property as label, tab, value
    std::string text;
    for (const DetailRow& row : summary) {
        text += row.label + (row.heading ? "" : "\t" + row.value) + "\n";
    }
    EXPECT_EQ(Cli({"job", "Logo_Spin"}).out, text);

    const CliResult log = Cli({"log", "Logo_Spin", "--json"});
    ASSERT_EQ(log.status, 0) << log.err;
    EXPECT_EQ(JsonRows(Json(log.out).object()["rows"].toArray()), jobLog);
    DetailRows errors;
    // The expected result of --errors is worked out here from the full log: the rows whose value
    // begins with "Server ". Exactly one must remain, so the filter is tested on a log that holds
    // both kinds of row.
    for (const DetailRow& row : jobLog) {
        if (row.value.starts_with("Server ")) {
            errors.push_back(row);
        }
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].value, "Server delta failed frame 7. Out of memory while loading textures");
    EXPECT_EQ(
        JsonRows(
            Json(Cli({"log", "Logo_Spin", "--errors", "--json"}).out).object()["rows"].toArray()),
        errors);
    // the server found as the window finds it, without regard to case
    const CliResult server = Cli({"log", "Logo_Spin", "--server", "DELTA", "--json"});
    ASSERT_EQ(server.status, 0) << server.err;
    EXPECT_EQ(Str(Json(server.out).object()["server"]), "delta");
    EXPECT_EQ(JsonRows(Json(server.out).object()["rows"].toArray()), serverLog);
    const CliResult serverErrors = Cli({"log", "Logo_Spin", "--server", "delta", "--errors"});
    EXPECT_EQ(Split(serverErrors.out, '\n').size(), 1u) << serverErrors.out;
    EXPECT_NE(serverErrors.out.find("\tError: Frame 7 of Logo_Spin failed"), std::string::npos);

    const CliResult servers = Cli({"servers", "--json"});
    ASSERT_EQ(servers.status, 0) << servers.err;
    const QJsonArray list = Json(servers.out).array();
    ASSERT_EQ(list.size(), 8);
    // Positions are fixed by the demo scenario: delta is the fourth of eight servers. The indexes
    // into the servers' job lists agree with kDemoJobs, 1 for Logo_Spin here and 3 for Robot_Walk
    // below.
    const QJsonObject delta = list[3].toObject();
    EXPECT_EQ(Str(delta["name"]), "delta");
    EXPECT_EQ(Str(delta["address"]), "192.168.1.13");
    const QJsonObject logoSpin = delta["jobs"].toArray()[1].toObject();
    EXPECT_EQ(Str(logoSpin["job"]), "Logo_Spin");
    EXPECT_EQ(Str(logoSpin["assignment"]), "Failed rendering");
    EXPECT_NE(Str(logoSpin["state"]).find("Out of memory while loading textures"),
              std::string::npos);
    EXPECT_EQ(Str(list[0].toObject()["jobs"].toArray()[3].toObject()["assignment"]),
              "Excluded from Job"); // Alpha in Robot_Walk
    // nothing of the run is left in its folder: the log cache goes with it
    EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

// The jobs of a listing by name, as `jobs --json` gives them.
std::map<std::string, QJsonObject> JobsByName(const CliResult& r) {
    // Looking up a name that is not listed gives an empty object, whose numbers read as 0 and
    // whose strings read as empty. Of two jobs with one name the later would win.
    std::map<std::string, QJsonObject> byName;
    for (const QJsonValue& v : Json(r.out).array()) {
        byName[Str(v.toObject()["name"])] = v.toObject();
    }
    return byName;
}

// The steps share one simulator and build on each other, so their order matters: the queue is
// reordered while it still has ten jobs, and the deletions come last and leave eight. Results are
// read back with a new run of the command, which shows that the manager holds the change and not
// just the process that made it.
TEST_F(CliTest, ControlCommandsChangeTheQueueAsTheWindowDoes) {
    Start({"--scenario", "demo", "--speed", "0"});
    CliResult r = Cli({"deactivate", "Intro_Flythrough", "Sunset_Pan", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonArray states = Json(r.out).array();
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(Str(states[0].toObject()["state"]), "Inactive");
    EXPECT_EQ(Str(states[1].toObject()["state"]), "Inactive"); // already so: left alone
    EXPECT_EQ(JobsByName(Cli({"jobs", "--json"}))["Intro_Flythrough"]["stateCode"].toInt(), 258);
    r = Cli({"activate", "Intro_Flythrough"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Intro_Flythrough\tActive\n");

    r = Cli({"retry", "Logo_Spin", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One server is retried because Logo_Spin starts with one failed server, the "1 of 7 servers
    // failed" of the listing test. The next listing must then count none.
    EXPECT_EQ(Json(r.out).array()[0].toObject()["retried"].toInt(), 1);
    EXPECT_EQ(JobsByName(Cli({"jobs", "--json"}))["Logo_Spin"]["serversFailed"].toInt(), 0);

    for (int again = 0; again < 2; ++again) { // a second time it is already so
        r = Cli({"unassign", "Night_City", "alpha"});
        EXPECT_EQ(r.status, 0) << r.err;
        // The server is typed as alpha but printed as Alpha: the answer uses the manager's
        // spelling, not the operator's.
        EXPECT_EQ(r.out, "Night_City\tAlpha\tExcluded from Job\n");
    }

    r = Cli({"order", "Product_Shot", "Night_City"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The named jobs come first, in the order given, and the others follow in their old relative
    // order: Product_Shot, Night_City, Intro_Flythrough, Logo_Spin and so on.
    std::vector<std::string> order = {"Product_Shot", "Night_City"};
    for (const std::string& name : kDemoJobs) {
        if (name != "Product_Shot" && name != "Night_City") {
            order.push_back(name);
        }
    }
    const QJsonArray jobs = Json(Cli({"jobs", "--json"}).out).array();
    ASSERT_EQ(jobs.size(), 10);
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(Str(jobs[j].toObject()["name"]), order[static_cast<size_t>(j)]);
    }

    r = Cli({"delete", "Crash_Test"}); // no terminal to ask on, and no --yes
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("--yes"), std::string::npos);
    // The leading space and the line feed match the code as the last word of a log line, so the
    // same letters elsewhere in a line do not count. Here it shows that the refusal came before
    // anything was sent.
    EXPECT_EQ(Requests().find(" DELE\n"), std::string::npos);
    r = Cli({"delete", "Crash_Test", "Titles_Final", "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Crash_Test\tdeleted\nTitles_Final\tdeleted\n");
    const auto left = JobsByName(Cli({"jobs", "--json"}));
    EXPECT_EQ(left.size(), 8u);
    EXPECT_EQ(left.count("Crash_Test") + left.count("Titles_Final"), 0u);
    // The counterpart of the read-only test, which looks for the same five codes and must find
    // none. Finding them here shows that the search would notice a change if one were sent.
    for (const char* code : {" UPST\n", " UPSV\n", " DSRV\n", " CHGO\n", " DELE\n"}) {
        EXPECT_NE(Requests().find(code), std::string::npos) << code;
    }
    EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

TEST_F(CliTest, DeleteAsksOnATerminalAsTheWindowAsks) {
    Start({"--scenario", "demo", "--speed", "0"});
    // Cli gives the command no terminal, so this builds the full argument list itself and uses the
    // constructor that types on a pseudo-terminal.
    const auto deleteOnTerminal = [&](std::vector<std::string> jobs, const std::string& typed) {
        std::vector<std::string> args = {"--manager", Manager(), "delete"};
        args.insert(args.end(), jobs.begin(), jobs.end());
        CliProcess process(args, Folder(), typed);
        return process.Finish();
    };
    CliResult r = deleteOnTerminal({"Crash_Test"}, "n\n");
    EXPECT_EQ(r.status, 3);
    // The question goes to standard error, which leaves standard output to the results. The typed
    // line feed is echoed on the terminal and not into the captured file, so the closing message
    // follows the prompt on the same line.
    EXPECT_EQ(r.err, "Job Deletion Confirmation: Are you sure you want to delete job Crash_Test "
                     "[Y/n] ovra-cli: nothing deleted: the question was answered no\n");
    EXPECT_EQ(Requests().find(" DELE\n"), std::string::npos);
    // several at once: Enter takes the window's default, No
    r = deleteOnTerminal({"Crash_Test", "Titles_Final"}, "\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("Delete 2 jobs: Crash_Test, Titles_Final? [y/N]"), std::string::npos)
        << r.err;
    r = deleteOnTerminal({"Crash_Test"}, "y\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Crash_Test\tdeleted\n");
    EXPECT_EQ(JobsByName(Cli({"jobs", "--json"})).count("Crash_Test"), 0u);
}

// Each case is written twice, by WriteReport from a log fetched through the session and by the
// command, and the two files must be equal byte for byte. The expected file lands in the test's
// working directory and the command's in its own folder, so neither can overwrite the other.
TEST_F(CliTest, ReportIsTheWindowsReportFile) {
    Start({"--scenario", "demo", "--speed", "0"});
    struct Case {
        // The options as typed, paired with the choices they must lead to. What is not mentioned
        // keeps its default: the second case names no layout and gets tabs, and DELTA is resolved
        // to the server's own spelling, delta.
        std::vector<std::string> options;
        ReportChoices choices;
        std::optional<std::string> server;
    } cases[] = {
        {{"--layout", "comma", "--short"}, {1, kReportDelimiterComma, false}, std::nullopt},
        {{"--quotes", "--server", "DELTA"}, {0, kReportDelimiterTab, true}, "delta"},
        {{"--layout", "space"}, {0, kReportDelimiterSpace, false}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string file = Folder() + "/report.txt";
        const std::string expectedFile = "expected.txt";
        {
            OperatorClient client(sim->Port());
            std::string path;
            client.session.FetchJobLog("Logo_Spin", path);
            const JobRecord r = client.model.Job(client.model.FindJobByName("Logo_Spin")).record;
            ASSERT_EQ(WriteReport(path, expectedFile, r, c.choices, c.server),
                      ReportResult::Written);
        }
        std::vector<std::string> args = {"report", "Logo_Spin", "-o", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult r = Cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string written = ReadWholeFile(file);
        EXPECT_EQ(written, ReadWholeFile(expectedFile));
        // Keeps two empty or nearly empty files from passing as equal.
        EXPECT_GT(Split(written, '\n').size(), 3u);
        // Removed so that the next case cannot pass on the file of this one.
        std::remove(file.c_str());
    }
}

// Each row gives a command line, its status and a piece of the message. In this table 1 means that
// the request does not fit the queue, 3 that a change was refused, and 64 that the command line
// itself is wrong. The rows share one simulator, so none of them may change the queue.
TEST_F(CliTest, ExitStatusesAndOneLineOfErrorEach) {
    Start({"--scenario", "demo", "--speed", "0"});
    const struct Case {
        std::vector<std::string> args;
        int status;
        std::string error; // in the line on standard error
    } cases[] = {
        {{"--help"}, 0, ""},
        {{"log", "--help"}, 0, ""},
        {{"wait", "Titles_Final"}, 0, ""},
        {{"job", "Nope"}, 1, "no job named Nope on 127.0.0.1:"},
        {{"log", "Logo_Spin", "--server", "zulu"}, 1, "no server named zulu"},
        {{"unassign", "Logo_Spin", "zulu"}, 1, "no server named zulu"},
        {{"activate", "Titles_Final"}, 1, "job Titles_Final is Complete"},
        {{"deactivate", "Logo_Spin", "Nope"}, 1, "no job named Nope"},
        {{"wait", "Ocean_Waves", "--until", "failed"}, 1, "ovra-cli retry Ocean_Waves"},
        {{"delete", "Crash_Test"}, 3, "give --yes"},
        {{"frobnicate"}, 64, "no command frobnicate"},
        {{"jobs", "--bogus"}, 64, "ovra-cli jobs --help"},
        {{"job"}, 64, "usage: ovra-cli job NAME"},
        {{"wait", "Logo_Spin", "--until", "never"}, 64, "--until is complete or failed"},
        {{"report", "Logo_Spin"}, 64, "-o FILE"},
        {{"report", "Logo_Spin", "-o", "x", "--layout", "pipe"}, 64, "--layout"},
        {{"order", "Logo_Spin", "Logo_Spin"}, 64, "twice"},
        {{"--timeout", "soon", "jobs"}, 64, "--timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // A success must leave standard error empty, help included; the checks after this one
        // concern the single error line.
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.err.find("ovra-cli: "), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    // none of the failures above sent a change
    EXPECT_EQ(Requests().find(" UPST\n"), std::string::npos);
}

TEST_F(CliTest, TheManagerComesFromTheLineTheEnvironmentOrTheWindowsSettings) {
    Start({"--scenario", "demo", "--speed", "0"});
    const std::string port = std::to_string(sim->Port());
    // Cli would put --manager in front, which is the very thing under test. The child gets only
    // PATH and the entries given here, so an OVRA_MANAGER set in the tester's own shell cannot
    // interfere.
    const auto jobs = [&](std::vector<std::string> args, std::vector<std::string> env = {}) {
        args.push_back("jobs");
        return CliProcess::Run(args, Folder(), env);
    };
    EXPECT_EQ(jobs({}).status, 64); // nothing names one
    EXPECT_EQ(jobs({}, {"OVRA_MANAGER=127.0.0.1:" + port}).status, 0);
    // The command finds the settings in its current directory, which CliProcess sets to this
    // folder. From here on the file answers for every run that names no manager, until it is
    // removed below.
    WriteWholeFile(Folder() + "/ovra-queue-manager.ini",
                   "[Manager List]\nLast Connection=127.0.0.1\n[Connection]\nManager Port=" + port +
                       "\n");
    EXPECT_EQ(jobs({}).status, 0);
    // --manager before OVRA_MANAGER, and the settings' port where the name gives none
    EXPECT_EQ(jobs({"--manager", "127.0.0.1"}, {"OVRA_MANAGER=nowhere.invalid"}).status, 0);
    std::remove((Folder() + "/ovra-queue-manager.ini").c_str());
    // A name that cannot be parsed is a usage error, 64, and not a failed connection, which is 2
    // as the next run shows.
    EXPECT_EQ(jobs({"--manager", "no name:at all"}).status, 64);

    sim.reset(); // nobody listens there any more
    const CliResult gone = jobs({"--manager", "127.0.0.1:" + port});
    EXPECT_EQ(gone.status, 2);
    EXPECT_EQ(std::count(gone.err.begin(), gone.err.end(), '\n'), 1) << gone.err;
    // A simulator started with --refuse must give the same status as a port on which nobody
    // listens.
    Start({"--scenario", "demo", "--refuse"});
    EXPECT_EQ(Cli({"jobs"}).status, 2);
}

// The stall is set on LJOB, a request that the jobs command needs for its listing. The whole
// message is compared, so the limit must appear as it was given, 0.5 s, along with the manager's
// address.
TEST_F(CliTest, TimeoutGivesUpOnAStalledManager) {
    Start({"--scenario", "demo", "--speed", "0", "--fault", "stall:LJOB"});
    const CliResult r = Cli({"--timeout", "0.5", "jobs"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ovra-cli: the manager " + Manager() +
                         " did not answer within 0.5 s (--timeout); try a longer --timeout, or "
                         "check the manager\n");
}

TEST_F(CliTest, AReadOnlySessionRefusesEveryChangeAndSendsNone) {
    Start({"--scenario", "demo", "--speed", "0", "--read-only"});
    // Delete is given --yes on purpose: without it the command would also end with 3, but for want
    // of a confirmation and not because the session is read-only.
    const std::vector<std::vector<std::string>> changes = {
        {"activate", "Sunset_Pan"},          {"deactivate", "Logo_Spin"},
        {"delete", "Crash_Test", "--yes"},   {"retry", "Logo_Spin"},
        {"unassign", "Night_City", "Alpha"}, {"order", "Product_Shot"}};
    for (const auto& args : changes) {
        SCOPED_TRACE(args[0]);
        const CliResult r = Cli(args);
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(Cli({"jobs"}).status, 0);
    // The relative name is resolved in the command's own folder. Writing a local file is no change
    // to the queue, so a read-only session allows it.
    EXPECT_EQ(Cli({"report", "Logo_Spin", "-o", "r.txt"}).status, 0); // changes nothing there
    for (const char* code : {" UPST\n", " UPSV\n", " DSRV\n", " CHGO\n", " DELE\n"}) {
        EXPECT_EQ(Requests().find(code), std::string::npos) << code;
    }
}

TEST_F(CliTest, WaitSeesAJobCompleteAndALostManager) {
    Start({"--scenario", "demo", "--speed", "1000"});
    // Makes sure that the job is still unfinished when the wait begins; otherwise the wait could
    // return at its first look and prove nothing.
    ASSERT_EQ(JobsByName(Cli({"jobs", "--json"}))["Intro_Flythrough"]["stateCode"].toInt(), 257);
    const CliResult done = Cli({"wait", "Intro_Flythrough", "--interval", "0.2"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "Intro_Flythrough\tComplete\n");
    // it looked more than once, each time on a connection of its own
    const std::string requests = Requests();
    size_t loads = 0;
    // Counts the loads in the request log. The jobs listing above accounts for one, so more than
    // two means that the wait itself loaded the queue at least twice.
    for (size_t at = requests.find(" LJOB\n"); at != std::string::npos;
         at = requests.find(" LJOB\n", at + 1)) {
        ++loads;
    }
    EXPECT_GT(loads, 2u);

    // a job that never completes, and the manager going away under the wait
    CliProcess waiting({"--manager", Manager(), "wait", "Robot_Walk", "--interval", "0.2"},
                       Folder());
    // Time for a few looks at 0.2 s each, so that the manager is lost in the middle of the wait
    // and not before the first connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    sim.reset();
    const CliResult lost = waiting.Finish();
    EXPECT_EQ(lost.status, 2) << lost.err;
    EXPECT_EQ(std::count(lost.err.begin(), lost.err.end(), '\n'), 1) << lost.err;
}

TEST_F(CliTest, FollowWritesWhatIsNewUntilInterrupted) {
    // every fetch of the log makes 5 lines more
    Start({"--scenario", "demo", "--speed", "0", "--long-log", "Logo_Spin:100:5"});
    CliProcess follow(
        {"--manager", Manager(), "log", "Logo_Spin", "--follow", "--interval", "0.2", "--json"},
        Folder());
    // At an interval of 0.2 s there is room for about seven fetches; the test asks for three
    // documents only, which leaves a slow machine some margin.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    follow.Signal(SIGINT);
    const CliResult r = follow.Finish();
    // The interrupt must be handled as a normal end. If SIGINT, signal 2, simply killed the
    // process, Finish would report 128 + 2 = 130.
    EXPECT_EQ(r.status, 0) << r.err;
    // With --follow and --json each fetch writes one complete document on a line of its own, so
    // every line can be parsed separately.
    const std::vector<std::string> documents = Split(r.out, '\n');
    ASSERT_GE(documents.size(), 3u) << r.out;
    std::set<std::string> seen;
    for (size_t d = 0; d < documents.size(); ++d) {
        const QJsonObject o = Json(documents[d]).object();
        const QJsonArray rows = o["rows"].toArray();
        // The first document carries the 100 lines the log starts with, and each later one just
        // the 5 that were added since.
        EXPECT_EQ(rows.size(), d == 0 ? 100 : 5) << documents[d];
        for (const QJsonValue& row : rows) {
            // each row once: what a fetch brought is written, never again
            const std::string text = Str(row.toObject()["label"]) + Str(row.toObject()["value"]);
            EXPECT_TRUE(seen.insert(text).second) << text;
        }
    }
    // The log cache must be gone after an interrupt too, not just after a run that ends by itself.
    EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

} // namespace
