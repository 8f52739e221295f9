// LoadQueue for a farm of 1,000 jobs by 500 servers against a loopback peer, measured against
// receiving the very same bytes in large reads into one buffer. The ratio is what the record-
// at-a-time protocol and the model cost on top of moving the bytes.

#include "net/manager_session.h"
#include "proto/requests.h"
#include "support/farm_bytes.h"
#include "support/script_peer.h"
#include "timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

class NullWindow : public SessionWindow, public LoadProgress {
  public:
    std::string ManagerBoxText() override { return "127.0.0.1"; }
    void FocusManagerBox() override {}
    void ShowMessage(std::string_view text, std::string_view, MessageIcon) override {
        std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    }
    void SetWaitCursor(bool) override {}
    std::vector<std::string> ManagerHistory() override { return {}; }
    void AddManagerHistory(const std::string&) override {}
    void RebuildQueueTree() override {}
    void SelectTreeRoot() override {}
    void OpenActivityMonitorIfWanted() override {}
    std::string Title() override { return {}; }
    void SetTitle(const std::string&) override {}
    void StopAutoRefresh() override {}
    void RestoreConnectButton() override {}
    void SetSelectedItemKind(int) override {}
    void ClearDetailsList() override {}
    void CloseActivityMonitor() override {}
    void DeleteAllTreeItems() override {}
    void Start(std::string_view) override {}
    void SetText(std::string_view) override {}
    void SetRange(uint16_t) override {}
    void SetPosition(int) override {}
    void Done(std::string_view) override {}
};

constexpr int kServers = 500;
constexpr int kJobs = 1000;
constexpr int kRounds = 5;

// Returns the ratio of LoadQueue to the raw receive of the same bytes.
double Measure(bool scrambled) {
    std::vector<ServerRecord> servers;
    std::vector<FarmJob> jobs;
    MakeFarm(kServers, kJobs, scrambled, servers, jobs);
    const Bytes list = ListReply(servers);
    const Bytes ljob = LjobReply(jobs);

    ScriptPeer peer;
    ScriptHandshake(peer);
    for (int i = 0; i < 2 * kRounds; ++i) {
        peer.Expect("LIST").Reply(list).Expect("LJOB").Reply(ljob);
    }
    peer.Start();

    QueueModel model;
    NullWindow window;
    ManagerSession session(model, window);
    session.SetManagerPort(peer.Port());
    session.OnConnect();
    if (!session.SessionExists()) {
        std::fprintf(stderr, "could not connect to the loopback peer\n");
        return -1;
    }

    std::vector<double> load, raw;
    std::vector<uint8_t> sink(std::max(list.size(), ljob.size()));
    const auto listReq = BuildLIST();
    const auto ljobReq = BuildLJOB();
    for (int i = 0; i < kRounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        int ok = session.LoadQueue(window);
        auto t1 = std::chrono::steady_clock::now();
        if (ok != 1 || model.JobCount() != kJobs || model.Job(0).entries.size() != kServers) {
            std::fprintf(stderr, "load failed\n");
            return -1;
        }
        load.push_back(Seconds(t1 - t0));

        t0 = std::chrono::steady_clock::now();
        bool got = session.Send(listReq.data(), 4) &&
                   session.Receive(sink.data(), static_cast<int>(list.size()), 20.0f) &&
                   session.Send(ljobReq.data(), 4) &&
                   session.Receive(sink.data(), static_cast<int>(ljob.size()), 20.0f);
        t1 = std::chrono::steady_clock::now();
        if (!got) {
            std::fprintf(stderr, "raw receive failed\n");
            return -1;
        }
        raw.push_back(Seconds(t1 - t0));
    }
    session.CloseSession();
    peer.Finish();

    const double l = Median(load);
    const double r = Median(raw);
    std::printf("%s: %d jobs x %d servers, %.1f MB: LoadQueue %.2f ms, raw receive %.2f ms\n",
                scrambled ? "scrambled" : "sorted", kJobs, kServers,
                static_cast<double>(list.size() + ljob.size()) / 1e6, l * 1e3, r * 1e3);
    return l / r;
}

} // namespace

int main() {
    const double scrambled = Measure(true);
    const double sorted = Measure(false);
    std::printf("ratio scrambled: %.2f\n", scrambled);
    std::printf("ratio sorted: %.2f\n", sorted);
    return scrambled > 0 && sorted > 0 ? 0 : 1;
}
