// The command line: a start that connects to the manager --manager names as the manager box
// would. What the program answers on a terminal is tested by running it (CMakeLists.txt).

#include "app/manager_tool_bar.h"
#include "app/server_app.h"
#include "support/frame_fixture.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

namespace {

TEST_F(FrameFixture, AManagerOnTheCommandLineIsConnectedAtStart) {
    SimProcess demo({"--scenario", "demo", "--speed", "0"});
    ASSERT_TRUE(demo.Running());
    WriteIni("[Defaults]\nAuto Connect=NO\n[Manager List]\nManager1=other\n");
    const std::string name = "127.0.0.1:" + std::to_string(demo.Port());
    {
        CServerApp app;
        ASSERT_TRUE(app.InitInstance(&prompter, name));
        Pump();
        CMainFrame* window = app.MainFrame();
        ASSERT_TRUE(window->Session().SessionExists());
        EXPECT_EQ(window->Model().JobCount(), 10);
        EXPECT_EQ(window->ToolBar()->ManagerText(), name);
        EXPECT_EQ(window->ToolBar()->ManagerList(), (std::vector<std::string>{name, "other"}));
        window->close();
    }
    // the port stays with the name, as when it is typed into the box
    const std::string ini = ReadIni();
    EXPECT_NE(ini.find("Last Connection=" + name + "\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Manager Port=1710\n"), std::string::npos) << ini;
    EXPECT_TRUE(prompter.asked.empty());
}

} // namespace
