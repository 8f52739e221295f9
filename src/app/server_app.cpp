#include "server_app.h"

#include "main_frame.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGINT, SIGHUP};

// What the handler touches: a lock-free atomic and a pipe, nothing else being safe there.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_endSignal{0}; // the first end signal received, 0 = none yet
// The handler writes a byte into the pipe; the event loop reads it and closes the window.
// Made once and kept open for the whole process, so a handler running late on another thread
// never writes into a descriptor that has since been reused.
std::array<int, 2> g_wake = {-1, -1};
std::array<struct sigaction, kEndSignals.size()> g_previous{};

extern "C" void OnEndSignalCaught(int signo) {
    if (g_endSignal.exchange(signo) != 0) {
        // the clean end is under way and has not finished: the operator wants out now
        _exit(128 + signo);
    }
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_wake[1], &byte, 1);
    errno = saved;
}

void DrainWakePipe() {
    char bytes[64];
    while (read(g_wake[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace

CServerApp::CServerApp() {
    // The application object has set the C library's locale from the environment. The
    // program's printf-style formats (the manager version, ratios, a report's aspect ratios)
    // and the clock's AM/PM are fixed texts that spreadsheets and operators read the same
    // everywhere: numbers and times stay in the "C" locale. Long dates follow the user's
    // locale through QLocale where they are meant to.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
}

CServerApp::~CServerApp() {
    delete frame_;
    if (endSignals_ != nullptr) {
        for (size_t i = 0; i < kEndSignals.size(); ++i) {
            sigaction(kEndSignals[i], &g_previous[i], nullptr);
        }
        endSignals_.reset();
        DrainWakePipe();
        g_endSignal = 0;
    }
}

bool CServerApp::InitInstance(Prompter* prompter, const std::optional<std::string>& manager) {
    frame_ = new CMainFrame(prompter);
    if (manager) {
        // the port, if any, stays with the name, as when it is typed into the box
        frame_->ConnectAtStart(*manager);
    }
    if (!frame_->Create()) {
        delete frame_;
        frame_ = nullptr;
        return false;
    }
    frame_->ActivateFrame();
    return true;
}

bool CServerApp::EndOnSignals() {
    if (endSignals_ != nullptr) {
        return true;
    }
    if (g_wake[0] < 0 && pipe2(g_wake.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
        return false;
    }
    endSignals_ = std::make_unique<QSocketNotifier>(g_wake[0], QSocketNotifier::Read);
    QObject::connect(endSignals_.get(), &QSocketNotifier::activated, endSignals_.get(),
                     [this] { OnEndSignal(); });
    struct sigaction action {};
    action.sa_handler = OnEndSignalCaught;
    // one end signal at a time in the handler; the next follows as soon as it returns
    sigemptyset(&action.sa_mask);
    for (const int signo : kEndSignals) {
        sigaddset(&action.sa_mask, signo);
    }
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
        sigaction(kEndSignals[i], &action, &g_previous[i]);
    }
    return true;
}

void CServerApp::OnEndSignal() {
    DrainWakePipe();
    CloseMainWindow();
}

void CServerApp::CloseMainWindow() {
    auto again = [this] {
        QMetaObject::invokeMethod(
            endSignals_.get(), [this] { CloseMainWindow(); }, Qt::QueuedConnection);
    };
    // Closed under a box or a menu, the window would be gone when the command that opened it
    // goes on. Answered as by Escape, the command unwinds first, and the window closes after.
    QWidget* waiting = QApplication::activePopupWidget();
    if (waiting == nullptr) {
        waiting = QApplication::activeModalWidget();
    }
    if (waiting != nullptr) {
        if (!waiting->close()) {
            if (auto* dialog = qobject_cast<QDialog*>(waiting)) {
                dialog->reject(); // a box without an Escape button refuses to be closed
            } else {
                waiting->hide();
            }
        }
        again();
        return;
    }
    if (frame_ == nullptr || frame_->close()) {
        QCoreApplication::quit();
        return;
    }
    // An exchange with the manager is waiting: the close request has given the wait up, and
    // the window closes once the exchange has unwound.
    again();
}
