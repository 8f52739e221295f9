// The client's manager link against a running ovra-manager-sim: handshake and read-only
// grants, a full load matching what the simulator says it holds, incremental logs, every
// control request, and a bad client that is dropped alone.

#include "details/last_error_index.h"
#include "details/log_grammar.h"
#include "net/log_cache.h"
#include "net/manager_session.h"
#include "proto/log_lines.h"
#include "proto/query_records.h"
#include "proto/requests.h"
#include "support/files.h"
#include "support/operator_client.h"
#include "support/script_peer.h"
#include "support/sim_process.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One operator's client, with the raw exchanges the tests make besides the session's own.
struct Client : OperatorClient {
    using OperatorClient::OperatorClient;
    template <size_t N>
    bool Send(const std::array<uint8_t, N>& request) {
        return session.Send(request.data(), static_cast<int>(N));
    }
    int32_t Int32() {
        int32_t v = 0;
        return session.Receive(&v, 4) ? v : -999;
    }
    template <size_t N>
    int32_t Ask(const std::array<uint8_t, N>& request) {
        return Send(request) ? Int32() : -999;
    }
    std::string Log(const std::array<uint8_t, 276>& glog) { return LogReply(Send(glog)); }
    std::string Log(const std::array<uint8_t, 20>& mlog) { return LogReply(Send(mlog)); }
    std::string LogReply(bool sent) {
        int32_t n = sent ? Int32() : -1;
        if (n <= 0) {
            return {};
        }
        std::string text(static_cast<size_t>(n), '\0');
        return session.Receive(text.data(), n) ? text : std::string();
    }
    int Job(const std::string& name) const { return model.FindJobByName(name); }
    bool Reload() { return session.LoadQueue(window) == 1; }
};

// Asks `done` every few milliseconds until it holds or `patience` runs out.
template <typename Condition>
bool Eventually(Condition done, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A bare socket for what the session would never send.
class RawClient {
  public:
    // `receiveBuffer` > 0 keeps the kernel from taking much of a reply on the client's behalf.
    explicit RawClient(uint16_t port, int receiveBuffer = 0)
        : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        if (receiveBuffer > 0) {
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        timeval patience{5, 0}; // a manager that keeps the connection fails the test, not hangs it
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Greeted() {
        int32_t greeting = 0;
        return connected_ && recv(fd_, &greeting, 4, MSG_WAITALL) == 4 && greeting == 1;
    }
    bool Send(const Bytes& bytes) {
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    bool Int32(int32_t& value) { return recv(fd_, &value, 4, MSG_WAITALL) == 4; }
    // Sends what the socket takes without waiting; false once it takes nothing more.
    bool SendWhileTaken(const Bytes& bytes) {
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0;
    }
    // Up to `most` bytes of what has arrived (waiting for the first); 0 at the end.
    size_t Take(size_t most) {
        std::vector<char> buffer(most);
        const ssize_t n = recv(fd_, buffer.data(), most, 0);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    // True when the manager closed the connection, after whatever it had sent before.
    bool ClosedByPeer() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return n == 0 || errno == ECONNRESET;
            }
        }
    }

  private:
    int fd_;
    bool connected_ = false;
};

int32_t LinesHeld(const std::string& text) {
    LogReadCounter counter;
    counter.Feed(text);
    return static_cast<int32_t>(counter.Reads());
}

TEST(SimEndToEnd, SecondClientIsReadOnlyWhileTheFirstIsConnected) {
    SimProcess sim({"--scenario", "demo"});
    ASSERT_TRUE(sim.Running());
    auto first = std::make_unique<Client>(sim.Port());
    ASSERT_TRUE(first->session.SessionExists());
    EXPECT_EQ(first->session.ReadOnly(), 0);
    EXPECT_EQ(first->loadResult, 1);

    Client second(sim.Port());
    EXPECT_NE(second.session.ReadOnly(), 0);
    EXPECT_EQ(second.model.JobCount(), first->model.JobCount());
    // the manager enforces what a read-only client promises
    const int job = second.Job("Sunset_Pan");
    ASSERT_GE(job, 0);
    EXPECT_EQ(second.Ask(BuildUPST("Sunset_Pan", kJobActive)), 0);
    EXPECT_EQ(second.Ask(BuildDELE("Sunset_Pan")), 0);
    ASSERT_TRUE(second.Reload());
    EXPECT_EQ(second.model.Job(second.Job("Sunset_Pan")).record.state, kJobInactive);

    first.reset();
    // the manager sees the close at its next poll; until then a newcomer is read-only
    std::unique_ptr<Client> third;
    EXPECT_TRUE(Eventually([&] {
        third = std::make_unique<Client>(sim.Port());
        return third->session.ReadOnly() == 0;
    }));
}

TEST(SimEndToEnd, RefusingManagerAndReadOnlyOption) {
    SimProcess refusing({"--scenario", "demo", "--refuse"});
    Client refused(refusing.Port());
    EXPECT_TRUE(
        refused.window.Called("message warning [Connecting to Manager] Connection Refused"));
    SimProcess readOnly({"--scenario", "demo", "--read-only"});
    Client looker(readOnly.Port());
    EXPECT_NE(looker.session.ReadOnly(), 0);
}

TEST(SimEndToEnd, LoadMatchesTheGeneratedFarm) {
    const std::string describe = "/tmp/ovra-sim-describe-" + std::to_string(getpid()) + ".txt";
    SimProcess sim(
        {"--servers", "60", "--jobs", "45", "--seed", "9", "--speed", "0", "--describe", describe});
    ASSERT_TRUE(sim.Running());
    Client client(sim.Port());
    ASSERT_EQ(client.loadResult, 1);

    std::istringstream farm(ReadWholeFile(describe));
    std::remove(describe.c_str());
    int servers = 0, jobs = 0;
    for (std::string line; std::getline(farm, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "server") {
            uint32_t id;
            std::string name;
            words >> id >> name;
            ASSERT_LT(servers, client.model.ServerCount());
            EXPECT_EQ(client.model.Servers()[servers].id, id);
            EXPECT_EQ(FieldText(client.model.Servers()[servers].name), name);
            ++servers;
        } else if (kind == "job") {
            int state;
            std::string name;
            words >> state >> name;
            ASSERT_LT(jobs, client.model.JobCount());
            const JobEntry& job = client.model.Job(jobs);
            EXPECT_EQ(FieldText(job.record.name), name);
            EXPECT_EQ(job.record.state, state);
            std::map<uint32_t, int32_t> listed;
            for (std::string pair; words >> pair;) {
                listed[static_cast<uint32_t>(std::stoul(pair))] =
                    std::stoi(pair.substr(pair.find(':') + 1));
            }
            ASSERT_EQ(job.entries.size(), static_cast<size_t>(client.model.ServerCount()));
            for (const auto& e : job.entries) {
                auto it = listed.find(e.serverId);
                EXPECT_EQ(e.state, it == listed.end() ? kExcludedFromJob : it->second);
            }
            ++jobs;
        }
    }
    EXPECT_EQ(servers, 60);
    EXPECT_EQ(jobs, 45);
    EXPECT_EQ(client.model.ServerCount(), servers);
    EXPECT_EQ(client.model.JobCount(), jobs);

    ManagerInfo info{};
    ASSERT_TRUE(client.Send(BuildGMGR()));
    ASSERT_TRUE(client.session.Receive(&info, sizeof info));
    EXPECT_EQ(info.servers, 60);
    EXPECT_EQ(info.jobs, 45);
    EXPECT_GT(info.system.processorCount, 0u);
    EXPECT_GT(info.system.totalPhysical, 0u);
}

TEST(SimEndToEnd, LogsTransferOnlyWhatFollowsTheLinesHeld) {
    SimProcess sim({"--scenario", "demo", "--speed", "400"});
    Client client(sim.Port());
    ASSERT_EQ(client.loadResult, 1);
    const uint32_t server = client.model.Servers()[0].id;
    const std::string job = "Intro_Flythrough";

    const std::string jobFirst = client.Log(BuildGLOG(job, 0));
    const std::string serverFirst = client.Log(BuildMLOG(server, 0));
    ASSERT_FALSE(jobFirst.empty());
    ASSERT_FALSE(serverFirst.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // four farm minutes

    const std::string jobMore = client.Log(BuildGLOG(job, LinesHeld(jobFirst)));
    const std::string serverMore = client.Log(BuildMLOG(server, LinesHeld(serverFirst)));
    EXPECT_FALSE(jobMore.empty());
    const std::string jobAll = client.Log(BuildGLOG(job, 0));
    const std::string serverAll = client.Log(BuildMLOG(server, 0));
    EXPECT_EQ(jobAll.substr(0, jobFirst.size() + jobMore.size()), jobFirst + jobMore);
    EXPECT_EQ(serverAll.substr(0, serverFirst.size() + serverMore.size()),
              serverFirst + serverMore);
    // nothing new: nothing sent
    EXPECT_EQ(client.Ask(BuildGLOG("no such job", 0)), 0);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(SimEndToEnd, ALongLogGrowsByItsStepAtEachFetch) {
    SimProcess sim({"--scenario", "demo", "--speed", "0", "--long-log", "Ocean_Waves:20000:300"});
    Client c(sim.Port());
    ASSERT_EQ(c.loadResult, 1);

    const std::string first = c.Log(BuildGLOG("Ocean_Waves", 0));
    const std::string second = c.Log(BuildGLOG("Ocean_Waves", LinesHeld(first)));
    const std::string third = c.Log(BuildGLOG("Ocean_Waves", LinesHeld(first + second)));
    EXPECT_EQ(Lines(first).size(), 20000u);
    EXPECT_EQ(Lines(second).size(), 300u);
    EXPECT_EQ(Lines(third).size(), 300u);
    EXPECT_NE(second, third);
    EXPECT_EQ(first.substr(0, 4), "INI ");

    // every line is one the client shows, stamped in order with a real time of day
    size_t unshown = 0;
    std::string previous;
    for (const std::string& line : Lines(first + second + third)) {
        const auto row = JobLogRow(line);
        unshown += row ? 0 : 1;
        if (row) {
            EXPECT_GE(row->label, previous) << line;
            EXPECT_LT(row->label.substr(17), "60") << line;
            previous = row->label;
        }
    }
    EXPECT_EQ(unshown, 0u);
    EXPECT_EQ(c.Log(BuildGLOG("Logo_Spin", 0)), c.Log(BuildGLOG("Logo_Spin", 0)));

    SimProcess unknown({"--scenario", "demo", "--long-log", "No_Such_Job:10"});
    EXPECT_FALSE(unknown.Running());
    EXPECT_NE(unknown.Errors().find("no job No_Such_Job"), std::string::npos) << unknown.Errors();
}

TEST(SimEndToEnd, ControlRequestsChangeTheNextLoad) {
    SimProcess sim({"--scenario", "demo", "--speed", "0"});
    Client c(sim.Port());
    ASSERT_EQ(c.loadResult, 1);
    const uint32_t delta = c.model.Servers()[c.model.FindServerByName("delta")].id;
    const uint32_t echo = c.model.Servers()[c.model.FindServerByName("Echo")].id;
    auto state = [&](const std::string& job, uint32_t server) {
        int j = c.Job(job);
        return j < 0 ? -1 : c.model.Job(j).entries[c.model.FindJobServerEntry(j, server)].state;
    };
    ASSERT_EQ(state("Logo_Spin", delta), kFailedRendering);

    EXPECT_EQ(c.Ask(BuildUPSV("Logo_Spin", delta)), 1);
    EXPECT_EQ(c.Ask(BuildDSRV("Intro_Flythrough", echo)), 1);
    EXPECT_EQ(c.Ask(BuildUPST("Sunset_Pan", kJobActive)), 1);
    EXPECT_EQ(c.Ask(BuildDELE("Crash_Test")), 1);
    EXPECT_EQ(c.Ask(BuildDELE("Crash_Test")), 0); // gone already

    WeekSchedule schedule{};
    schedule.hours[3][14] = kHourDisallowed;
    schedule.unattendedPriority = kPriorityStop;
    EXPECT_EQ(c.Ask(BuildSWKS(echo, schedule)), 1);
    WeekSchedule back{};
    ASSERT_TRUE(c.Send(BuildGWKS(echo)));
    ASSERT_TRUE(c.session.Receive(&back, sizeof back));
    EXPECT_EQ(std::memcmp(&back, &schedule, sizeof back), 0);

    // the last job first, the rest as they stood; an unknown id is ignored
    std::vector<int32_t> order = {c.model.Job(c.model.JobCount() - 1).record.jobId, 9999};
    ASSERT_EQ(c.Ask(BuildCHGO(static_cast<int32_t>(order.size()))), 1);
    ASSERT_TRUE(c.session.Send(order.data(), static_cast<int>(order.size() * 4)));

    const std::string last(FieldText(c.model.Job(c.model.JobCount() - 1).record.name));
    const std::string first(FieldText(c.model.Job(0).record.name));
    ASSERT_TRUE(c.Reload());
    EXPECT_NE(state("Logo_Spin", delta), kFailedRendering);
    EXPECT_EQ(state("Intro_Flythrough", echo), kExcludedFromJob);
    EXPECT_EQ(c.model.Job(c.Job("Sunset_Pan")).record.state, kJobActive);
    EXPECT_EQ(c.Job("Crash_Test"), -1);
    EXPECT_EQ(FieldText(c.model.Job(0).record.name), last);
    EXPECT_EQ(FieldText(c.model.Job(1).record.name), first);
}

TEST(SimEndToEnd, AMalformedRequestClosesOnlyThatConnection) {
    SimProcess sim({"--scenario", "demo", "--speed", "0"});
    Client good(sim.Port());
    ASSERT_EQ(good.loadResult, 1);

    auto glog = BuildGLOG("Intro_Flythrough", 0);
    std::fill(glog.begin() + 6, glog.begin() + 266, 'n');
    auto gmgr = BuildGMGR();
    gmgr[4] = ' ';
    const auto chgo = BuildCHGO(-1);
    struct Case {
        Bytes request;
        const char* said;
    } cases[] = {
        {Bytes{'X', 'Y', 'Z', 'W'}, "unknown request code 'XYZW'"},
        {Bytes(glog.begin(), glog.end()), "malformed GLOG request"},
        {Bytes(gmgr.begin(), gmgr.end()), "malformed GMGR request"},
        {Bytes(chgo.begin(), chgo.end()), "malformed CHGO request"},
    };
    for (const Case& c : cases) {
        RawClient bad(sim.Port());
        ASSERT_TRUE(bad.Greeted());
        ASSERT_TRUE(bad.Send(c.request));
        EXPECT_TRUE(bad.ClosedByPeer()) << c.said;
        EXPECT_NE(sim.Errors().find(c.said), std::string::npos) << sim.Errors();
    }
    EXPECT_TRUE(good.Reload());
}

TEST(SimEndToEnd, AClientThatNeverReadsIsDroppedButASlowReaderIsNot) {
    SimProcess sim({"--scenario", "demo", "--speed", "0", "--unread-timeout", "1", "--long-log",
                    "Intro_Flythrough:200000"});
    // client 1 asks for the queue over and over and reads nothing
    RawClient flooder(sim.Port());
    Bytes ljobs;
    for (int i = 0; i < 4096; ++i) {
        ljobs.insert(ljobs.end(), {'L', 'J', 'O', 'B'});
    }
    while (flooder.SendWhileTaken(ljobs)) {
    }

    Client good(sim.Port()); // client 2, served while the flooder is held
    EXPECT_EQ(good.loadResult, 1);

    // client 3 takes a reply of some 11 MB a little at a time
    RawClient slow(sim.Port(), 64 << 10);
    ASSERT_TRUE(slow.Greeted());
    const auto glog = BuildGLOG("Intro_Flythrough", 0);
    ASSERT_TRUE(slow.Send(Bytes(glog.begin(), glog.end())));
    int32_t length = 0;
    ASSERT_TRUE(slow.Int32(length));
    // the slow reader keeps reading for longer than the time-out, until the flooder is gone
    const std::string dropped = "client 1: replies not read for 1 s (";
    size_t got = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto reading = std::chrono::steady_clock::now() - start;
        if ((reading > std::chrono::milliseconds(1500) &&
             sim.Errors().find(dropped) != std::string::npos) ||
            reading > std::chrono::seconds(10)) {
            break;
        }
        got += slow.Take(8 << 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string errors = sim.Errors();
    const size_t at = errors.find(dropped);
    ASSERT_NE(at, std::string::npos) << errors;
    // what it held: the few MB it may have waiting, and one reply beyond
    const unsigned long long waiting =
        std::strtoull(errors.c_str() + at + dropped.size(), nullptr, 10);
    EXPECT_GT(waiting, 0u);
    EXPECT_LT(waiting, (4u << 20) + (64u << 10));
    EXPECT_EQ(errors.find("client 3:"), std::string::npos) << errors;

    ASSERT_LT(got, static_cast<size_t>(length)); // the slow reader was still taking its reply
    for (size_t n; got < static_cast<size_t>(length) && (n = slow.Take(1 << 20)) > 0;) {
        got += n;
    }
    EXPECT_EQ(got, static_cast<size_t>(length));
    EXPECT_TRUE(good.Reload());
}

// What the simulator holds for clients that have stopped reading is bounded all together:
// at the limit the one holding the most is dropped and the others keep theirs; a client that
// reads a reply bigger than the limit is not dropped; and a client that reads every reply is
// served while the limit is reached, not once the time-out has cleared the others.
TEST(SimEndToEnd, AtTheUnreadLimitTheBiggestNonReaderIsDropped) {
    const std::string requests = "/tmp/ovra-sim-requests-" + std::to_string(getpid()) + ".txt";
    std::remove(requests.c_str());
    SimProcess sim({"--scenario", "demo", "--speed", "0", "--unread-limit", "16", "--request-log",
                    requests, "--long-log", "Intro_Flythrough:600000", "--long-log",
                    "Ocean_Waves:400000", "--long-log", "Logo_Spin:200000"}); // 35, 23, 12 MB
    ASSERT_TRUE(sim.Running());
    auto asked = [&](int client, const char* code) {
        const std::string line = "\n" + std::to_string(client) + " " + code + "\n";
        return Eventually(
            [&] { return ("\n" + ReadWholeFile(requests)).find(line) != std::string::npos; });
    };
    auto glog = [](const char* job) {
        const auto request = BuildGLOG(job, 0);
        return Bytes(request.begin(), request.end());
    };

    // client 1 takes a reply of twice the limit, a little at a time, until it is told to hurry
    RawClient reader(sim.Port(), 64 << 10);
    ASSERT_TRUE(reader.Greeted());
    ASSERT_TRUE(reader.Send(glog("Intro_Flythrough")));
    int32_t readerLength = 0;
    ASSERT_TRUE(reader.Int32(readerLength));
    std::atomic<bool> hurry{false};
    size_t readerGot = 0;
    std::jthread reading([&](const std::stop_token& stop) {
        while (!stop.stop_requested() && readerGot < static_cast<size_t>(readerLength)) {
            const size_t n = reader.Take(hurry ? (1 << 20) : (16 << 10));
            if (n == 0) {
                return;
            }
            readerGot += n;
            if (!hurry) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    });

    // clients 2 and 3 ask for some 23 and 12 MB and read nothing
    RawClient biggest(sim.Port(), 64 << 10);
    ASSERT_TRUE(biggest.Greeted());
    RawClient smaller(sim.Port(), 64 << 10);
    ASSERT_TRUE(smaller.Greeted());
    ASSERT_TRUE(biggest.Send(glog("Ocean_Waves")));
    ASSERT_TRUE(smaller.Send(glog("Logo_Spin")));
    ASSERT_TRUE(asked(2, "GLOG"));
    ASSERT_TRUE(asked(3, "GLOG"));

    Client good(sim.Port()); // client 4, with more than the limit waiting for others
    EXPECT_EQ(good.loadResult, 1);

    const std::string dropped = "client 2: replies not read (";
    ASSERT_TRUE(Eventually([&] { return sim.Errors().find(dropped) != std::string::npos; }))
        << sim.Errors();
    EXPECT_TRUE(good.Reload()); // a few turns of the simulator's loop after the drop
    const std::string errors = sim.Errors();
    for (const char* kept : {"client 1:", "client 3:", "client 4:"}) {
        EXPECT_EQ(errors.find(kept), std::string::npos) << errors;
    }
    const size_t held =
        std::strtoull(errors.c_str() + errors.find(dropped) + dropped.size(), nullptr, 10);
    EXPECT_GT(held, 11522858u + 4u) << errors; // more than all of client 3's reply
    EXPECT_TRUE(biggest.ClosedByPeer());

    hurry = true;
    reading.join();
    EXPECT_EQ(readerGot, static_cast<size_t>(readerLength));
    // client 3's reply is whole: the one that held the most went, not everyone
    int32_t smallerLength = 0;
    ASSERT_TRUE(smaller.Int32(smallerLength));
    size_t smallerGot = 0;
    for (size_t n;
         smallerGot < static_cast<size_t>(smallerLength) && (n = smaller.Take(1 << 20)) > 0;) {
        smallerGot += n;
    }
    EXPECT_EQ(smallerGot, static_cast<size_t>(smallerLength));
    EXPECT_EQ(smallerGot, good.Log(BuildGLOG("Logo_Spin", 0)).size());
    std::remove(requests.c_str());
}

TEST(SimEndToEnd, TheLocalStatusFileFollowsAFrameUnderWay) {
    QTemporaryDir dir;
    const std::string network = dir.path().toStdString() + "/Network";
    const std::string path = network + "/locstatx.$$$";
    struct Status {
        int32_t done, total, frame;
        std::string message;
    };
    auto read = [&](Status& out) {
        const std::string bytes = ReadWholeFile(path);
        if (bytes.size() != 280) {
            return false;
        }
        std::memcpy(&out.done, bytes.data() + 4, 4);
        std::memcpy(&out.total, bytes.data() + 8, 4);
        std::memcpy(&out.frame, bytes.data() + 12, 4);
        const size_t end = bytes.find('\0', 20);
        out.message = bytes.substr(20, end == std::string::npos ? 0 : end - 20);
        return end != std::string::npos;
    };
    {
        SimProcess sim({"--scenario", "demo", "--speed", "20", "--local-status", network});
        Status first{}, later{};
        ASSERT_TRUE(Eventually([&] { return read(first); })) << sim.Errors();
        EXPECT_GT(first.total, 1);
        EXPECT_GE(first.done, 0);
        EXPECT_LE(first.done, first.total);
        const std::string prefix = "Rendering frame " + std::to_string(first.frame) + " of ";
        ASSERT_EQ(first.message.substr(0, prefix.size()), prefix);
        Client c(sim.Port());
        EXPECT_GE(c.Job(first.message.substr(prefix.size())), 0) << first.message;

        // a second on, the frame has moved on, or another one is under way
        ASSERT_TRUE(Eventually([&] {
            return read(later) && (later.done != first.done || later.frame != first.frame);
        }));
        EXPECT_TRUE(later.frame != first.frame || later.done > first.done);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(network),
                                std::filesystem::directory_iterator()),
                  1); // no temporary file left behind
    }
    EXPECT_FALSE(std::filesystem::exists(path)); // no status once the server has stopped
}

TEST(SimEndToEnd, FaultsMakeTheLoadFailCleanly) {
    zedoz::SetTimeoutScaleForTesting(0.05);
    for (const char* fault : {"close-after:LJOB:5000", "big-count:LIST", "stall:LJOB"}) {
        SimProcess sim({"--scenario", "demo", "--fault", fault});
        Client c(sim.Port());
        EXPECT_EQ(c.loadResult, 0) << fault;
        EXPECT_EQ(c.model.JobCount(), 0) << fault;
        EXPECT_FALSE(c.session.SessionExists()) << fault;
        EXPECT_EQ(c.window.Messages().size(), 1u) << fault;
    }
    SimProcess tagged({"--scenario", "demo", "--fault", "bad-tag:LIST"});
    Client c(tagged.Port());
    EXPECT_EQ(c.loadResult, 1);
    EXPECT_EQ(c.model.ServerCount(), 7); // the first record was dropped
    zedoz::SetTimeoutScaleForTesting(1.0);
}

} // namespace

namespace {

TEST(SimEndToEnd, CachedLogsGrowByExactlyTheNewLines) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        SimProcess sim({"--scenario", "demo", "--speed", "400"});
        Client c(sim.Port());
        ASSERT_EQ(c.loadResult, 1);
        std::string path;
        c.session.FetchJobLog("Intro_Flythrough", path);
        const std::string first = ReadWholeFile(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_EQ(c.session.FetchJobLog("Intro_Flythrough", path), 1);
        const std::string second = ReadWholeFile(path);
        EXPECT_GT(second.size(), first.size());
        EXPECT_EQ(second.substr(0, first.size()), first);
        // the whole log, asked for from scratch, begins with exactly what the cache holds
        const std::string whole = c.Log(BuildGLOG("Intro_Flythrough", 0));
        EXPECT_EQ(whole.substr(0, second.size()), second);

        const uint32_t server = c.model.Servers()[0].id;
        c.session.FetchServerLog(server, path);
        EXPECT_EQ(path, c.session.Cache().Folder() + "/" + ServerLogFileName(server));
        EXPECT_EQ(c.Log(BuildMLOG(server, 0)).substr(0, ReadWholeFile(path).size()),
                  ReadWholeFile(path));
        c.session.DeleteCachedLogs();
    }
    QDir::setCurrent(previous);
}

// The words of each failed server (state 12 or 17) of a loaded queue, read from its job's log
// through the client's own cache; none where the log gives no reason.
std::map<std::string, std::string> FailureWords(Client& c) {
    std::map<std::string, std::string> words;
    for (const JobEntry& job : c.model.Jobs()) {
        std::string path;
        LastErrorIndex errors;
        for (const JobServer& e : job.entries) {
            if (e.state != kFailedRendering && e.state != kFailedConnection) {
                continue;
            }
            if (path.empty()) {
                c.session.FetchJobLog(FieldText(job.record.name), path);
                errors.Refresh(path);
            }
            const int s = c.model.FindServerById(e.serverId);
            const std::string server(FieldText(c.model.Servers()[static_cast<size_t>(s)].name));
            const LastError* error = errors.Find(server);
            words[std::string(FieldText(job.record.name)) + "/" + server] =
                error != nullptr && !error->error.empty() ? ServerFailureText(e.state, error) : "";
        }
    }
    return words;
}

int CompleteJobs(const QueueModel& model) {
    int complete = 0;
    for (int j = 0; j < model.JobCount(); ++j) {
        complete += model.Job(j).record.state == kJobComplete ? 1 : 0;
    }
    return complete;
}

// SIGUSR1 closes every client's connection at once. The manager goes on listening and serves
// those that connect again as before: write access goes to whoever asks first now, and the
// farm has gone on rendering.
TEST(SimEndToEnd, EveryClientDroppedOnRequestIsServedWhenItConnectsAgain) {
    SimProcess sim({"--scenario", "demo", "--speed", "2000"});
    ASSERT_TRUE(sim.Running());
    Client writer(sim.Port());
    Client reader(sim.Port());
    ASSERT_EQ(writer.loadResult, 1);
    ASSERT_EQ(reader.loadResult, 1);
    ASSERT_EQ(writer.session.ReadOnly(), 0);
    ASSERT_NE(reader.session.ReadOnly(), 0);
    const int complete = CompleteJobs(writer.model);

    ASSERT_TRUE(sim.DropAllClients());
    EXPECT_NE(sim.Errors().find("every connection closed (2 clients)"), std::string::npos);
    // each finds out at its next request, as from a manager that went away
    for (Client* c : {&writer, &reader}) {
        EXPECT_FALSE(c->Reload());
        EXPECT_FALSE(c->session.SessionExists());
    }

    // the dropped writer holds nothing now: the reader, connecting first, may write
    reader.flow.OnConnect();
    writer.flow.OnConnect();
    ASSERT_TRUE(reader.session.SessionExists());
    ASSERT_TRUE(writer.session.SessionExists());
    EXPECT_EQ(reader.session.ReadOnly(), 0);
    EXPECT_NE(writer.session.ReadOnly(), 0);
    EXPECT_EQ(reader.model.ServerCount(), 8);
    EXPECT_EQ(reader.model.JobCount(), 10);
    EXPECT_TRUE(
        Eventually([&] { return reader.Reload() && CompleteJobs(reader.model) > complete; }));

    // the next drop takes those connected then
    ASSERT_TRUE(sim.DropAllClients());
    EXPECT_FALSE(reader.Reload());
    Client late(sim.Port());
    EXPECT_EQ(late.loadResult, 1);
    EXPECT_EQ(late.session.ReadOnly(), 0);
}

TEST(SimEndToEnd, EveryFailedServerHasItsReasonInItsJobLog) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        SimProcess demo({"--scenario", "demo", "--speed", "0"});
        Client d(demo.Port());
        ASSERT_EQ(d.loadResult, 1);
        const std::map<std::string, std::string> expect = {
            {"Logo_Spin/delta", "Failed rendering: frame 7, Out of memory while loading textures"},
            {"Ocean_Waves/Charlie", "Failed connection: frame 75, Lost connection to the manager"},
            {"Explosion_FX/Alpha",
             "Failed rendering: frame 17, Cannot write the output file: disk full"},
            {"Explosion_FX/bravo", "Failed rendering: frame 18, Missing bitmap: sky_dome.hdr"},
        };
        const std::map<std::string, std::string> shown = FailureWords(d);
        ASSERT_EQ(shown.size(), expect.size());
        for (const auto& [server, words] : expect) {
            // then ", " and the time stamp, which is the clock's
            EXPECT_EQ(shown.at(server).substr(0, words.size() + 2), words + ", ") << server;
            EXPECT_EQ(shown.at(server).size(), words.size() + 2 + kJobLogStampLength) << server;
        }
        d.session.DeleteCachedLogs();

        // a generated farm: the failed servers it starts with, and those that fail while it runs
        SimProcess farm({"--servers", "40", "--jobs", "20", "--seed", "5", "--speed", "3000"});
        Client g(farm.Port());
        ASSERT_EQ(g.loadResult, 1);
        const size_t atStart = FailureWords(g).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(400)); // twenty farm minutes
        ASSERT_TRUE(g.Reload());
        const std::map<std::string, std::string> later = FailureWords(g);
        EXPECT_GT(atStart, 0u);
        EXPECT_GT(later.size(), atStart);
        for (const auto& [server, words] : later) {
            EXPECT_NE(words, "") << server;
        }
        g.session.DeleteCachedLogs();
    }
    QDir::setCurrent(previous);
}

} // namespace
