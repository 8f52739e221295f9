// The whole road of a connection against the real simulator on loopback, 200 servers by 5,000
// jobs (a million server rows): the client's connect (handshake, load, tree rebuilt, first
// paint) against a raw client that receives the same LIST and LJOB bytes in the same run;
// and what the load keeps in memory against the bytes it received.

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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TemporaryWorkingDirectory dir;

    SimProcess sim({"--servers", std::to_string(kServers), "--jobs", std::to_string(kJobs),
                    "--seed", "7", "--speed", "0"});
    if (!sim.Running()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }

    TestPrompter prompter;
    CMainFrame frame(&prompter);
    if (!ShowWindowFor(frame, sim.Port(), 1000, 700)) {
        return 1;
    }

    std::vector<double> connect, raw;
    long grownKb = 0;
    size_t bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        const long emptyKb = StatusKb("VmRSS");
        ResetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        frame.OnConnect();
        QCoreApplication::processEvents(); // the first paint of the tree
        connect.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        if (round == 0) {
            grownKb = StatusKb("VmHWM") - emptyKb;
        }
        if (!frame.Session().SessionExists() ||
            frame.Tree()->Items()->ItemCount() != 1 + kJobs + int64_t{kJobs} * kServers) {
            std::fprintf(stderr, "the client did not load the farm\n");
            return 1;
        }
        frame.Session().CloseSession();
        frame.Model().ClearQueue();
        QCoreApplication::processEvents();

        const auto t1 = std::chrono::steady_clock::now();
        bytes = RawReceive(sim.Port());
        raw.push_back(Seconds(std::chrono::steady_clock::now() - t1));
        if (bytes == 0) {
            std::fprintf(stderr, "the raw receive failed\n");
            return 1;
        }
    }
    const double c = Median(connect);
    const double r = Median(raw);
    std::printf("%d servers x %d jobs, %.1f MB of LIST+LJOB: connect to tree %.0f ms, raw receive "
                "%.0f ms; resident memory grew %.1f MB\n",
                kServers, kJobs, static_cast<double>(bytes) / 1e6, c * 1e3, r * 1e3,
                static_cast<double>(grownKb) / 1024.0);
    std::printf("ratio connect-to-tree/raw: %.2f\n", c / r);
    std::printf("ratio rss/bytes: %.2f\n",
                static_cast<double>(grownKb) * 1024.0 / static_cast<double>(bytes));
    return 0;
}
