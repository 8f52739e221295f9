#pragma once
// A main window in a working directory of its own, with its boxes answered by a test prompter.

#include "app/main_frame.h"
#include "support/files.h"
#include "support/sim_process.h"
#include "support/test_prompter.h"
#include "support/working_directory.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class FrameFixture : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override {
        if (frame) {
            Close();
        }
    }
    std::string IniPath() const {
        return dir.path().toStdString() + "/" + QCoreApplication::applicationName().toStdString() +
               ".ini";
    }
    void WriteIni(const std::string& text) { WriteWholeFile(IniPath(), text); }
    std::string ReadIni() const { return ReadWholeFile(IniPath()); }
    // A settings file that connects at start to the manager on 127.0.0.1 at `port`.
    void WriteIniFor(uint16_t port, const std::string& extra = "") {
        WriteIni("[Manager List]\nLast Connection=127.0.0.1\n[Connection]\nManager Port=" +
                 std::to_string(port) + "\n" + extra);
    }
    // The simulator started with `args`, and a window connected to it at start (with `extraIni`
    // in its settings file).
    void OpenSim(const std::vector<std::string>& args, const std::string& extraIni = "") {
        sim = std::make_unique<SimProcess>(args);
        ASSERT_TRUE(sim->Running());
        WriteIniFor(sim->Port(), extraIni);
        Open();
        ASSERT_TRUE(frame->Session().SessionExists());
    }
    // The demo simulator, frozen (plus `extra` options), and a window connected to it.
    void OpenDemo(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"--scenario", "demo", "--speed", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_NO_FATAL_FAILURE(OpenSim(args));
        frame->resize(1000, 700);
        Pump();
    }
    // The demo as OpenDemo opens it, the simulator writing down every request it handles.
    void OpenDemoLogged(const std::vector<std::string>& extra = {}) {
        requestLog = dir.path().toStdString() + "/requests.log";
        std::vector<std::string> args{"--request-log", requestLog};
        args.insert(args.end(), extra.begin(), extra.end());
        OpenDemo(args);
        Requests();
    }
    // The request codes the simulator handled since the last call.
    std::vector<std::string> Requests() {
        const std::string all = ReadWholeFile(requestLog);
        std::istringstream in(all.substr(std::min(requestsSeen, all.size())));
        requestsSeen = all.size();
        std::vector<std::string> codes;
        for (std::string client, code; in >> client >> code;) {
            codes.push_back(code);
        }
        return codes;
    }
    // Creates and shows the window, then runs the posted start-up commands.
    void Open() {
        frame = std::make_unique<CMainFrame>(&prompter);
        ASSERT_TRUE(frame->Create());
        frame->ActivateFrame();
        Pump();
    }
    void Close() {
        frame->close();
        frame.reset();
    }
    static void Pump() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (const auto& a : prompter.asked) {
            out.push_back(a.caption);
        }
        return out;
    }

    TemporaryWorkingDirectory dir;
    std::string requestLog;
    size_t requestsSeen = 0;
    TestPrompter prompter;
    std::unique_ptr<SimProcess> sim; // before the window: it outlives it
    std::unique_ptr<CMainFrame> frame;
};
