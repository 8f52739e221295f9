#include "stop_signals.h"

#include <chrono>
#include <csignal>

#include <poll.h>

namespace cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStop(int) {
    g_stop = 1;
}

} // namespace

void StopSignals::Install() {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A reader that goes away (`ovra-cli log -f ... | head`) makes a write fail instead of
    // ending the program with its log cache left behind; Print then stops the command.
    std::signal(SIGPIPE, SIG_IGN);
}

void StopSignals::Request() {
    g_stop = 1;
}

bool StopSignals::Requested() {
    return g_stop != 0;
}

bool StopSignals::Pause(double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
    while (!Requested()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            return true;
        }
        // a signal ends the poll early (EINTR); the slice bounds a signal that came just before
        ::poll(nullptr, 0, static_cast<int>(left < 100 ? left : 100));
    }
    return false;
}

} // namespace cli
