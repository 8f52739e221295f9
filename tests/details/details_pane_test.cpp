// The details pane on its own, handed a session, a model and a host, against a scripted
// manager: no main window behind it.

#include "control/queue_selection.h"
#include "details/details_host.h"
#include "details/tab_ctrl_view.h"
#include "proto/requests.h"
#include "support/farm_bytes.h"
#include "support/session_fixture.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

struct RecordingHost : DetailsHost {
    std::vector<std::string> calls;
    void SetWaitCursor(bool wait) override { calls.push_back(wait ? "wait" : "arrow"); }
    void ReturnFocusToTree() override { calls.push_back("focus tree"); }
};

class DetailsPane : public SessionFixture {
  protected:
    DetailsPane() { view.Attach(session, model, host); }
    void SetUp() override {
        SessionFixture::SetUp();
        view.resize(600, 400);
        view.show();
        view.OnInitialUpdate();
    }
    // One job "shot" with server "r1" (id 7) failed in it.
    void ScriptFarm(ScriptPeer& peer) {
        Handshake(peer);
        JobRecord job = MakeJob("shot", 1);
        job.state = kJobActive;
        peer.Expect("LIST").Reply(ListReply({MakeServer("r1", 7)}));
        peer.Expect("LJOB").Reply(LjobReply({{job, {{7, kFailedRendering, 0, 0}}}}));
    }
    void Select(int kind, const std::string& job, const std::string& server) {
        view.SetSelection(ResolveSelection(model, kind, job, server));
        view.ShowTabsForKind(kind);
    }

    RecordingHost host;
    CTabCtrlView view;
};

TEST_F(DetailsPane, ShowsTheSelectionItIsHanded) {
    ScriptPeer peer;
    ScriptFarm(peer);
    peer.Expect(Bytes{'G', 'M', 'G', 'R', 0}).Reply(AsBytes(ManagerInfo{}));
    Connect(peer);

    Select(kKindServer, "shot", "r1");
    ASSERT_EQ(view.Tabs()->count(), 3);
    ASSERT_EQ(view.RowCount(), 1);
    EXPECT_EQ(view.RowValue(0), "Failed rendering");

    Select(kKindRoot, "", "");
    EXPECT_EQ(view.Tabs()->tabText(0).toStdString(), "Manager Status");
    EXPECT_EQ(host.calls.back(), "arrow");
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(DetailsPane, AQueryThatLosesTheConnectionStopsTheFill) {
    ScriptPeer peer;
    ScriptFarm(peer);
    const auto greg = BuildGREG(7);
    peer.Expect(Bytes(greg.begin(), greg.end())).Reply(Bytes(100, 0)).Close();
    Connect(peer);

    Select(kKindServer, "shot", "r1");
    host.calls.clear();
    view.Tabs()->setCurrentIndex(1); // System: GREG, cut short
    EXPECT_FALSE(session.SessionExists());
    EXPECT_EQ(view.RowCount(), 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wait", "arrow"})); // no focus call after
    EXPECT_TRUE(window.Called("clear details"));
    EXPECT_TRUE(peer.Finish().empty());

    view.Tabs()->setCurrentIndex(2); // nothing fills without a session
    EXPECT_EQ(view.RowCount(), 0);
}

} // namespace
