// SIGTERM, SIGINT and SIGHUP end the program as closing its window does: the settings written,
// the log cache removed, the connection closed, exit status 0; also while an exchange with
// the manager waits, and while a box waits for an answer. A second signal before that is done
// ends the program at once with 128 + its number.

#include "app/main_frame.h"
#include "app/server_app.h"
#include "support/files.h"
#include "support/sim_process.h"
#include "support/test_prompter.h"
#include "support/working_directory.h"

#include <QApplication>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef OVRA_PROGRAM_BINARY
#error "OVRA_PROGRAM_BINARY must name the program binary"
#endif

namespace {

using namespace std::chrono_literals;

template <typename Condition>
bool Eventually(Condition done, std::chrono::milliseconds patience = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The cache folders in `directory`.
std::vector<std::string> CacheFolders(const std::string& directory) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".ovra-cache-", 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

// --- in this process: the application object with a window connected to the demo ---------

class EndSignalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim.Running());
        ASSERT_TRUE(app.EndOnSignals());
        ASSERT_TRUE(app.InitInstance(&prompter, Manager()));
        frame = app.MainFrame();
    }
    std::string Manager() const { return "127.0.0.1:" + std::to_string(sim.Port()); }
    // Runs the event loop as the program does, `atStart` first once the posted connection has
    // run; the loop's result, or -1 when it did not end.
    int Run(std::function<void()> atStart) {
        QMetaObject::invokeMethod(frame, std::move(atStart), Qt::QueuedConnection);
        QTimer patience;
        patience.setSingleShot(true);
        QObject::connect(&patience, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        patience.start(20000);
        return QApplication::exec();
    }
    std::string Ini() const { return ReadWholeFile(frame->SettingsPath()); }

    SimProcess sim{{"--scenario", "demo", "--speed", "0"}};
    TemporaryWorkingDirectory dir;
    TestPrompter prompter;
    CServerApp app;
    CMainFrame* frame = nullptr;
};

TEST_F(EndSignalTest, SigtermSavesTheSettingsAndRemovesTheLogCache) {
    std::string log;
    const int result = Run([&] {
        ASSERT_TRUE(frame->Session().SessionExists());
        ASSERT_EQ(frame->Session().FetchJobLog("Logo_Spin", log), 1);
        kill(getpid(), SIGTERM);
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(log.empty());
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_TRUE(CacheFolders(dir.path().toStdString()).empty());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->Session().SessionExists());
    EXPECT_NE(Ini().find("Last Connection=" + Manager() + "\n"), std::string::npos);
    EXPECT_TRUE(prompter.asked.empty());
}

// Closed under the About box, the window would be gone when the box's command goes on: the box
// is answered first, and the window closes once that command has returned.
TEST_F(EndSignalTest, ABoxThatWaitsIsAnsweredBeforeTheWindowCloses) {
    bool boxAnswered = false;
    bool connectedAfterBox = false;
    const int result = Run([&] {
        ASSERT_TRUE(frame->Session().SessionExists());
        QMetaObject::invokeMethod(
            frame, [] { kill(getpid(), SIGTERM); }, Qt::QueuedConnection); // from the box's loop
        frame->OnAppAbout();
        boxAnswered = true;
        connectedAfterBox = frame->Session().SessionExists() && frame->isVisible();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(boxAnswered);
    EXPECT_TRUE(connectedAfterBox);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->Session().SessionExists());
    EXPECT_NE(Ini().find("Last Connection=" + Manager() + "\n"), std::string::npos);
}

// --- the program itself, in a working directory of its own --------------------------------

class Program {
  public:
    Program(const std::string& directory, const std::string& manager) {
        std::vector<std::string> args = {OVRA_PROGRAM_BINARY, "--manager", manager};
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::string platform = "QT_QPA_PLATFORM=offscreen";
        std::vector<char*> envp = {platform.data(), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            if (chdir(directory.c_str()) != 0 || quiet < 0) {
                _exit(127);
            }
            dup2(quiet, 1);
            dup2(quiet, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signo) const { kill(pid_, signo); }
    // Waits until the process has stopped.
    bool Stopped() const {
        int status = 0;
        return waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }
    // The exit status once it has ended: the number it exited with, 1000 + the signal that
    // ended it, or nothing when it has not ended within `patience`.
    std::optional<int> Ended(std::chrono::milliseconds patience = 20s) {
        int status = 0;
        if (!Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, patience)) {
            return std::nullopt;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
};

// The program connected to a simulator started with `simArgs`, the request log telling how far
// it has come.
struct ProgramRun {
    explicit ProgramRun(std::vector<std::string> simArgs)
        : requests(work.path().toStdString() + "/requests"),
          directory(work.path().toStdString() + "/run") {
        simArgs.insert(simArgs.end(),
                       {"--scenario", "demo", "--speed", "0", "--request-log", requests});
        std::filesystem::create_directory(directory);
        sim.emplace(simArgs);
        if (sim->Running()) {
            program.emplace(directory, Manager());
        }
    }
    std::string Manager() const { return "127.0.0.1:" + std::to_string(sim->Port()); }
    bool Asked(const std::string& code) {
        return Eventually(
            [&] { return ReadWholeFile(requests).find(" " + code + "\n") != std::string::npos; });
    }
    // named after the program
    std::string IniPath() const { return directory + "/ovra-queue-manager.ini"; }
    std::string Ini() const { return ReadWholeFile(IniPath()); }
    bool IniWritten() const { return std::filesystem::exists(IniPath()); }

    QTemporaryDir work;
    std::string requests;
    std::string directory;
    std::optional<SimProcess> sim;
    std::optional<Program> program;
};

TEST(ProgramEndSignals, EachEndsTheProgramAsClosingTheWindowDoes) {
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signo));
        ProgramRun run({});
        ASSERT_TRUE(run.program && run.program->Started());
        ASSERT_TRUE(run.Asked("LJOB")); // connected, the queue on its way
        run.program->Signal(signo);
        EXPECT_EQ(run.program->Ended(), 0);
        EXPECT_NE(run.Ini().find("Last Connection=" + run.Manager() + "\n"), std::string::npos);
        EXPECT_TRUE(CacheFolders(run.directory).empty());
    }
}

// A manager that never answers the queue's load: the signal ends the wait, as a close of the
// window does, long before the 20 s the load would wait for its record.
TEST(ProgramEndSignals, ASignalEndsAnExchangeThatWaits) {
    ProgramRun run({"--fault", "stall:LJOB"});
    ASSERT_TRUE(run.program && run.program->Started());
    ASSERT_TRUE(run.Asked("LJOB"));
    run.program->Signal(SIGTERM);
    EXPECT_EQ(run.program->Ended(10s), 0);
    EXPECT_TRUE(run.IniWritten());
}

// A program that cannot get round to closing (here: stopped) and is signalled twice ends at
// the second signal, without its clean end: no settings are written.
TEST(ProgramEndSignals, ASecondSignalEndsTheProgramAtOnce) {
    ProgramRun run({});
    ASSERT_TRUE(run.program && run.program->Started());
    ASSERT_TRUE(run.Asked("LJOB"));
    run.program->Signal(SIGSTOP);
    ASSERT_TRUE(run.program->Stopped());
    run.program->Signal(SIGTERM);
    run.program->Signal(SIGINT); // another number: two of one kind would arrive as one
    run.program->Signal(SIGCONT);
    const std::optional<int> status = run.program->Ended();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(*status == 128 + SIGTERM || *status == 128 + SIGINT) << *status;
    EXPECT_FALSE(run.IniWritten());
}

} // namespace
