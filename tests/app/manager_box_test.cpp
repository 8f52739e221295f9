// The manager box as a newcomer meets it: empty at the first start with a hint in it, and
// taking a name with the manager's port after it.

#include "app/manager_tool_bar.h"
#include "app/server_app.h"
#include "proto/requests.h"
#include "res/resource_ids.h"
#include "support/farm_bytes.h"
#include "support/frame_fixture.h"
#include "support/script_peer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST_F(FrameFixture, TheEmptyBoxSaysWhatItIsFor) {
    Open();
    QLineEdit* edit = frame->ToolBar()->ManagerBox()->lineEdit();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(edit->placeholderText(), "Type a manager's host name and press Enter");
    // read whole, not cut short by the box's width
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->placeholderText()),
              edit->contentsRect().width() - 4);
    EXPECT_GE(frame->ToolBar()->ManagerBox()->width(), 200);
}

TEST_F(FrameFixture, APortTypedInTheBoxGoesWithTheName) {
    // nothing listens at the configured port; the manager is at the one typed
    const uint16_t dead = DeadPort();
    WriteIni("[Defaults]\nAuto Connect=NO\n[Connection]\nManager Port=" + std::to_string(dead) +
             "\n");
    ScriptPeer peer;
    ScriptHandshake(peer);
    peer.Expect("LIST").ReplyInt32(0).Expect("LJOB").ReplyInt32(0);
    const auto gmgr = BuildGMGR(); // the manager's tab, shown once the root is selected
    peer.Expect(Bytes(gmgr.begin(), gmgr.end())).Reply(AsBytes(ManagerInfo{}));
    peer.Start();
    const std::string name = "127.0.0.1:" + std::to_string(peer.Port());
    const std::string typedDead = std::to_string(DeadPort());
    {
        CServerApp app;
        ASSERT_TRUE(app.InitInstance(&prompter));
        Pump();
        CMainFrame* window = app.MainFrame();
        QLineEdit* edit = window->ToolBar()->ManagerBox()->lineEdit();
        auto type = [&](const std::string& text) {
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, QString::fromStdString(text));
            QTest::keyClick(edit, Qt::Key_Return);
            Pump();
        };

        // a refused connect names the port it tried and where the default one is set
        type("127.0.0.1:" + typedDead);
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].caption, " Queue Manager Transport Error   ");
        const std::string& text = prompter.asked[0].text;
        EXPECT_NE(text.find("\"127.0.0.1\" on port " + typedDead + ": Connection refused"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("the default port, " + std::to_string(dead) +
                            ", is set by \"Manager Port\" in the [Connection] section of " +
                            IniPath() + "."),
                  std::string::npos)
            << text;
        EXPECT_FALSE(window->Session().SessionExists());

        type(name);
        ASSERT_TRUE(window->Session().SessionExists());
        EXPECT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(window->Session().LastConnectedName(), name);
        EXPECT_EQ(window->ToolBar()->ManagerList(), (std::vector<std::string>{name}));
        EXPECT_FALSE(window->Action(ids::kConnect)->isEnabled()); // the box names this manager
        window->close();
    }
    const std::string ini = ReadIni();
    EXPECT_NE(ini.find("Last Connection=" + name + "\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Manager1=" + name + "\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Manager Port=" + std::to_string(dead) + "\n"), std::string::npos) << ini;
    EXPECT_TRUE(peer.Finish().empty());
}

} // namespace
