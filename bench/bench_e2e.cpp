// The whole road of a connection against the real simulator on loopback, 200 servers by 5,000
// jobs (a million server rows) and 50 by 2,000 (a hundred thousand): the client's connect
// (handshake, load, tree rebuilt, first paint) against a raw client that receives the same
// LIST and LJOB bytes in the same run; and what the big load keeps in memory against the bytes
// it received.

#include "app/main_frame.h"
#include "app/manager_tool_bar.h"
#include "platform/zedoz/zedoz.h"
#include "proto/requests.h"
#include "support/sim_process.h"
#include "support/test_prompter.h"
#include "support/working_directory.h"
#include "tree/server_tree.h"

#include "frame_window.h"
#include "timing.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kServers = 200;
constexpr int kJobs = 5000;
constexpr int kRounds = 15;
// a tenth of the rows: what a connect costs whatever the farm's size shows here
constexpr int kSmallServers = 50;
constexpr int kSmallJobs = 2000;
constexpr int kSmallRounds = 31;

// A /proc/self/status field in kB.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    return -1;
}

// Lets the peak resident size start again from what is resident now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Greeting, QMGR, then LIST and LJOB read in large pieces, parsing only the counts that say
// how much follows. The bytes of the two replies, or 0 on failure.
size_t RawReceive(uint16_t port) {
    TCPcomm* comm = zedozCreate(1);
    ConnectionInfo info{};
    ResetConnectionInfo(info);
    SetFieldText(info.host, "127.0.0.1");
    info.port = port;
    comm->Initialize(0);
    size_t bytes = 0;
    auto recv = [&](void* to, size_t n) {
        return comm->Receive(&info, to, static_cast<int>(n), 30.0f) == 0;
    };
    int32_t v = 0;
    const auto qmgr = BuildQMGR();
    const auto list = BuildLIST();
    const auto ljob = BuildLJOB();
    std::vector<uint8_t> buffer;
    bool ok = comm->Connect(&info) == 0 && recv(&v, 4) &&
              comm->Send(&info, qmgr.data(), static_cast<int>(qmgr.size()), 5.0f) == 0 &&
              recv(&v, 4) && comm->Send(&info, list.data(), 4, 5.0f) == 0 && recv(&v, 4);
    if (ok) {
        buffer.resize(static_cast<size_t>(v) * sizeof(ServerRecord));
        ok = recv(buffer.data(), buffer.size());
        bytes += 4 + buffer.size();
    }
    int32_t jobs = 0;
    ok = ok && comm->Send(&info, ljob.data(), 4, 5.0f) == 0 && recv(&jobs, 4);
    bytes += 4;
    for (int32_t j = 0; ok && j < jobs; ++j) {
        JobRecord record;
        ok = recv(&record, sizeof record);
        buffer.resize(static_cast<size_t>(record.serverCount) * sizeof(JobServerEntry));
        ok = ok && recv(buffer.data(), buffer.size());
        bytes += sizeof record + buffer.size();
    }
    comm->Disconnect(&info);
    zedozDestroy(comm);
    return ok ? bytes : 0;
}

// What one farm measured: the medians of the client's connect and the raw receive, the bytes
// received, and how much the first load grew the resident memory.
struct FarmRun {
    double connect = 0;
    double raw = 0;
    size_t bytes = 0;
    long grownKb = 0;
};

// Connects the window to a simulator holding `servers` x `jobs`, `rounds` times, each against a
// raw receive of the same replies. false when something failed (said on standard error).
bool RunFarm(CMainFrame& frame, int servers, int jobs, int rounds, FarmRun& out) {
    SimProcess sim({"--servers", std::to_string(servers), "--jobs", std::to_string(jobs), "--seed",
                    "7", "--speed", "0"});
    if (!sim.Running()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return false;
    }
    frame.Session().SetManagerPort(sim.Port());
    std::vector<double> connect, raw;
    for (int round = 0; round < rounds; ++round) {
        const long emptyKb = StatusKb("VmRSS");
        ResetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        frame.OnConnect();
        QCoreApplication::processEvents(); // the first paint of the tree
        connect.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        if (round == 0) {
            out.grownKb = StatusKb("VmHWM") - emptyKb;
        }
        if (!frame.Session().SessionExists() ||
            frame.Tree()->Items()->ItemCount() != 1 + jobs + int64_t{jobs} * servers) {
            std::fprintf(stderr, "the client did not load the farm\n");
            return false;
        }
        frame.Session().CloseSession();
        frame.Model().ClearQueue();
        QCoreApplication::processEvents();

        const auto t1 = std::chrono::steady_clock::now();
        out.bytes = RawReceive(sim.Port());
        raw.push_back(Seconds(std::chrono::steady_clock::now() - t1));
        if (out.bytes == 0) {
            std::fprintf(stderr, "the raw receive failed\n");
            return false;
        }
    }
    out.connect = Median(connect);
    out.raw = Median(raw);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TemporaryWorkingDirectory dir;

    TestPrompter prompter;
    CMainFrame frame(&prompter);
    if (!ShowWindowFor(frame, 0, 1000, 700)) {
        return 1;
    }

    // the big farm first, so that its memory is measured on a process that has loaded nothing
    FarmRun big, small;
    if (!RunFarm(frame, kServers, kJobs, kRounds, big) ||
        !RunFarm(frame, kSmallServers, kSmallJobs, kSmallRounds, small)) {
        return 1;
    }
    std::printf("%d servers x %d jobs, %.1f MB of LIST+LJOB: connect to tree %.0f ms, raw receive "
                "%.0f ms; resident memory grew %.1f MB\n",
                kServers, kJobs, static_cast<double>(big.bytes) / 1e6, big.connect * 1e3,
                big.raw * 1e3, static_cast<double>(big.grownKb) / 1024.0);
    std::printf("%d servers x %d jobs, %.1f MB of LIST+LJOB: connect to tree %.1f ms, raw receive "
                "%.1f ms\n",
                kSmallServers, kSmallJobs, static_cast<double>(small.bytes) / 1e6,
                small.connect * 1e3, small.raw * 1e3);
    std::printf("ratio connect-to-tree/raw: %.2f\n", big.connect / big.raw);
    std::printf("ratio connect-to-tree/raw 100k: %.2f\n", small.connect / small.raw);
    std::printf("ratio rss/bytes: %.2f\n",
                static_cast<double>(big.grownKb) * 1024.0 / static_cast<double>(big.bytes));
    return 0;
}
