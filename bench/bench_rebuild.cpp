// RebuildQueueTree for a farm of 1,000 jobs by 500 servers (half a million server rows)
// against LoadQueue alone for the same farm, in one run: the tree's own cost on top of the load.
// The tree follows the window's model, so the load alone runs in a session of its own that
// no view follows, against a second peer with the same replies.
// Then Expand All on the tree of 5,000 jobs by 200 servers (a million rows) with only its root
// open, and Collapse All on it fully expanded, each against loading that farm: opening the
// whole tree must cost well under a load, and collapsing it no more than one. Expand All is
// what the operator waits for: from the command until the window has painted the opened tree
// and answers again. The jobs below the viewport open afterwards in short steps from the
// event loop; how long until the last one is open is shown beside it, and Collapse All starts
// from there.

#include "app/main_frame.h"
#include "app/manager_tool_bar.h"
#include "proto/requests.h"
#include "support/farm_bytes.h"
#include "support/quiet_window.h"
#include "support/script_peer.h"
#include "support/test_prompter.h"
#include "support/working_directory.h"
#include "tree/server_tree.h"

#include "frame_window.h"
#include "timing.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kRounds = 9;
constexpr int kWideServers = 200;
constexpr int kWideJobs = 5000;
constexpr int kCollapseRounds = 5;

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TemporaryWorkingDirectory dir;

    std::vector<ServerRecord> servers;
    std::vector<FarmJob> jobs;
    MakeFarm(500, 1000, true, servers, jobs);
    const Bytes list = ListReply(servers);
    const Bytes ljob = LjobReply(jobs);

    ScriptPeer peer;
    ScriptHandshake(peer);
    peer.Expect("LIST").Reply(list).Expect("LJOB").Reply(ljob);
    // connecting selects the root, whose tab asks for the manager's status
    peer.Expect(Bytes{'G', 'M', 'G', 'R', 0}).Reply(AsBytes(ManagerInfo{}));
    ScriptPeer barePeer;
    ScriptHandshake(barePeer);
    for (int i = 0; i < kRounds; ++i) {
        peer.Expect("LIST").Reply(list).Expect("LJOB").Reply(ljob);
        barePeer.Expect("LIST").Reply(list).Expect("LJOB").Reply(ljob);
    }
    std::vector<ServerRecord> wideServers;
    std::vector<FarmJob> wideJobs;
    MakeFarm(kWideServers, kWideJobs, true, wideServers, wideJobs);
    const Bytes wideList = ListReply(wideServers);
    const Bytes wideLjob = LjobReply(wideJobs);
    peer.Expect("LIST").Reply(wideList).Expect("LJOB").Reply(wideLjob);
    for (int i = 0; i < kCollapseRounds; ++i) {
        barePeer.Expect("LIST").Reply(wideList).Expect("LJOB").Reply(wideLjob);
    }
    peer.Start();
    barePeer.Start();
    QueueModel bareModel;
    ManagerSession bare(bareModel);
    bare.SetManagerPort(barePeer.Port());
    if (bare.Connect("127.0.0.1") != ManagerSession::ConnectResult::Opened) {
        std::fprintf(stderr, "the bare session could not connect\n");
        return 1;
    }

    TestPrompter prompter;
    CMainFrame frame(&prompter);
    if (!ShowWindowFor(frame, peer.Port(), 900, 600)) {
        return 1;
    }
    frame.OnConnect(); // the first load and tree
    if (!frame.Session().SessionExists() || frame.Model().JobCount() != 1000) {
        std::fprintf(stderr, "could not load the farm\n");
        return 1;
    }

    QuietWindow progress; // a load display that shows nothing
    std::vector<double> rebuild, load, paint;
    for (int i = 0; i < kRounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        frame.RebuildQueueTree();
        auto t1 = std::chrono::steady_clock::now();
        rebuild.push_back(Seconds(t1 - t0));
        // painting the window is measured on its own: it costs the same for any farm size
        t0 = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
        paint.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        if (frame.Tree()->Items()->ItemCount() != 1 + 1000 + 1000 * 500) {
            std::fprintf(stderr, "the tree is incomplete\n");
            return 1;
        }

        t0 = std::chrono::steady_clock::now();
        const int ok = bare.LoadQueue(progress);
        t1 = std::chrono::steady_clock::now();
        if (ok != 1) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        load.push_back(Seconds(t1 - t0));
    }
    const double r = Median(rebuild);
    const double l = Median(load);
    std::printf("1000 jobs x 500 servers: RebuildQueueTree %.2f ms (window painted after it in "
                "%.2f ms), LoadQueue %.2f ms\n",
                r * 1e3, Median(paint) * 1e3, l * 1e3);
    std::printf("ratio rebuild/load: %.2f\n", r / l);

    frame.RebuildQueueTree(); // the million-row farm
    std::vector<double> expand, opened, collapse, wideLoad;
    for (int i = 0; i < kCollapseRounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        frame.OnExpandAll();
        QCoreApplication::processEvents(); // the view lays out what shows and paints
        expand.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        while (frame.Tree()->ExpandAllPending()) {
            QCoreApplication::processEvents();
        }
        opened.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        if (frame.Tree()->Items()->JobCount() != kWideJobs ||
            !frame.Tree()->isExpanded(frame.Tree()->Items()->JobIndex(kWideJobs - 1))) {
            std::fprintf(stderr, "Expand All left jobs closed\n");
            return 1;
        }
        t0 = std::chrono::steady_clock::now();
        frame.OnCollapseAll();
        QCoreApplication::processEvents(); // the view lays out and paints what is left
        collapse.push_back(Seconds(std::chrono::steady_clock::now() - t0));
        t0 = std::chrono::steady_clock::now();
        if (bare.LoadQueue(progress) != 1) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        wideLoad.push_back(Seconds(std::chrono::steady_clock::now() - t0));
    }
    const double e = Median(expand);
    const double c = Median(collapse);
    const double w = Median(wideLoad);
    std::printf("5000 jobs x 200 servers: Expand All %.2f ms (every job open after %.2f ms), "
                "Collapse All %.2f ms, LoadQueue %.2f ms\n",
                e * 1e3, Median(opened) * 1e3, c * 1e3, w * 1e3);
    std::printf("ratio expand/load: %.2f\n", e / w);
    std::printf("ratio collapse/load: %.2f\n", c / w);
    frame.Session().CloseSession();
    bare.CloseSession();
    peer.Finish();
    barePeer.Finish();
    return 0;
}
