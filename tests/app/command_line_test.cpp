// The command line: what --manager accepts, and a start that connects to the manager it names
// as the manager box would.

#include "app/command_line.h"
#include "app/manager_tool_bar.h"
#include "app/server_app.h"
#include "support/frame_fixture.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, ManagerAddresses) {
    using A = std::optional<ManagerAddress>;
    const std::pair<const char*, A> cases[] = {
        {"render-mgr-01", ManagerAddress{"render-mgr-01", std::nullopt}},
        {"render-mgr-01:1711", ManagerAddress{"render-mgr-01", 1711}},
        {"10.0.0.5:65535", ManagerAddress{"10.0.0.5", 65535}},
        {"[::1]:1710", ManagerAddress{"::1", 1710}},
        {"[fe80::1]", ManagerAddress{"fe80::1", std::nullopt}},
        {"fe80::1", ManagerAddress{"fe80::1", std::nullopt}}, // bare IPv6: no port
        {"", std::nullopt},
        {":1710", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:17x", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]x", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseManagerAddress(text), expected) << text;
    }
}

TEST_F(FrameFixture, AManagerOnTheCommandLineIsConnectedAtStart) {
    SimProcess demo({"--scenario", "demo", "--speed", "0"});
    ASSERT_TRUE(demo.Running());
    WriteIni("[Defaults]\nAuto Connect=NO\n[Manager List]\nManager1=other\n");
    {
        CServerApp app;
        ASSERT_TRUE(app.InitInstance(&prompter, ManagerAddress{"127.0.0.1", demo.Port()}));
        Pump();
        CMainFrame* window = app.MainFrame();
        ASSERT_TRUE(window->Session().SessionExists());
        EXPECT_EQ(window->Model().JobCount(), 10);
        EXPECT_EQ(window->ToolBar()->ManagerText(), "127.0.0.1");
        EXPECT_EQ(window->ToolBar()->ManagerList(),
                  (std::vector<std::string>{"127.0.0.1", "other"}));
        window->close();
    }
    const std::string ini = ReadIni();
    EXPECT_NE(ini.find("Last Connection=127.0.0.1\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Manager Port=1710\n"), std::string::npos) << ini; // for this run only
    EXPECT_TRUE(prompter.asked.empty());
}

} // namespace
