/*
 * Holds one session with a manager and turns whatever ends it into an exit status and a message.
 * Requests run between Arm and Disarm, and while they wait the transport calls WaitTurn, which
 * ends the wait on a stop signal or a passed deadline. The reason is noted in flags, or in
 * lastError_ by the listener callbacks, and Lost picks the one to report. Callers therefore check
 * Alive after an exchange and return Lost when the session is gone.
 */
#include "manager_link.h"

#include "cli/cli_text.h"
#include "cli/stop_signals.h"
#include "platform/zedoz/zedoz.h"

#include <cstdio>

namespace cli {

namespace {
std::string Seconds(double s) {
    char text[32];
    // %g drops needless zeros: 30 gives "30" and 2.5 gives "2.5".
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}
} // namespace

ManagerLink::ManagerLink(std::string name, uint16_t managerPort, std::string settingsFile,
                         double timeout)
    : name_(std::move(name)), timeout_(timeout), session_(model_) {
    session_.SetManagerPort(managerPort);
    session_.SetSettingsFile(std::move(settingsFile));
    session_.AddListener(*this);
    // The hook captures this object, so it must be cleared before the object goes, as the
    // destructor does.
    zedoz::SetWaitHook([this] { return WaitTurn(); });
}

ManagerLink::~ManagerLink() {
    // The hook goes first, so closing the session no longer passes through WaitTurn. The listener
    // is removed only after the close, and the log cache is deleted last, when no request can use
    // it.
    zedoz::SetWaitHook({});
    if (session_.SessionExists()) {
        session_.CloseSession();
    }
    session_.RemoveListener(*this);
    session_.DeleteCachedLogs();
}

void ManagerLink::Arm() {
    // A timeout of 0 leaves the deadline unset, and only a stop signal then ends a wait here. The
    // deadline is one point in time for the whole exchange: with a timeout of 10 s, a first wait
    // of 6 s leaves 4 s for the next.
    if (timeout_ > 0) {
        deadline_ = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeout_));
    }
}

bool ManagerLink::WaitTurn() {
    // Tested before the deadline, so a stop that arrives together with a time-out counts as an
    // interruption.
    if (StopSignals::Requested()) {
        interrupted_ = true;
        return false;
    }
    if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
        timedOut_ = true;
        return false;
    }
    return true;
}

void ManagerLink::SessionClosed(SessionEnd end, std::string_view text) {
    // Only ends caused by an error, and with a text, are noted; other ends leave an earlier
    // message in place.
    if ((end == SessionEnd::TransportError || end == SessionEnd::ProtocolError) && !text.empty()) {
        lastError_ = std::string(text);
    }
}

void ManagerLink::SessionError(std::string_view text) {
    if (!text.empty()) {
        lastError_ = std::string(text);
    }
}

Outcome ManagerLink::Open() {
    if (StopSignals::Requested()) {
        return {kInterrupted, {}};
    }
    const ManagerSession::ConnectResult result = Exchange([&] { return session_.Connect(name_); });
    switch (result) {
    case ManagerSession::ConnectResult::Opened:
        return Outcome::Ok();
    case ManagerSession::ConnectResult::Refused:
        session_.CloseSession();
        return {kNoManager, "the manager " + name_ +
                                " refused the connection (its greeting said no); try again later "
                                "or ask whoever runs it"};
    case ManagerSession::ConnectResult::Failed:
        break;
    }
    return Lost();
}

Outcome ManagerLink::Load() {
    if (!Alive()) {
        if (Outcome opened = Open(); opened.Failed()) {
            return opened;
        }
    }
    // Only an answer of 1 means the queue was loaded. For any other, a session still open gives a
    // load failure, and a closed one gives the reason Lost finds.
    if (Exchange([&] { return session_.LoadQueue(*this); }) == 1) {
        return Outcome::Ok();
    }
    return Alive() ? Outcome{kNoManager, "the queue of " + name_ + " could not be loaded"} : Lost();
}

void ManagerLink::Close() {
    if (session_.SessionExists()) {
        session_.CloseSession();
    }
}

Outcome ManagerLink::Lost() const {
    // The order matters: a stop or a time-out is the real cause even when the session also
    // reported an error as it ended, so both are tested before lastError_.
    if (interrupted_ || StopSignals::Requested()) {
        return {kInterrupted, {}};
    }
    if (timedOut_) {
        return {kNoManager, "the manager " + name_ + " did not answer within " + Seconds(timeout_) +
                                " s (--timeout); try a longer --timeout, or check the manager"};
    }
    if (!lastError_.empty()) {
        return {kNoManager, OneLine(lastError_)};
    }
    return {kNoManager, "lost the connection to the manager " + name_};
}

int ManagerLink::FindJob(std::string_view given) const {
    if (const int job = model_.FindJobByName(given); job >= 0) {
        return job;
    }
    for (int j = 0; j < model_.JobCount(); ++j) {
        const std::string_view name = FieldText(model_.Job(j).record.name);
        // A name that displays as itself was already compared by the exact search above, so only
        // names shown differently are tried. If two of them show alike, the first in queue order
        // is taken. The index holds only until the model changes.
        if (!DisplaysAsItself(name) && DisplayText(name) == given) {
            return j;
        }
    }
    return -1;
}

int ManagerLink::FindServer(std::string_view given) const {
    if (const int s = model_.FindServerByName(given); s >= 0) {
        return s;
    }
    const auto& servers = model_.Servers();
    for (size_t s = 0; s < servers.size(); ++s) {
        const std::string_view name = FieldText(servers[s].name);
        if (!DisplaysAsItself(name) && DisplayText(name) == given) {
            return static_cast<int>(s);
        }
    }
    return -1;
}

Outcome ManagerLink::NoJob(std::string_view given) const {
    return {kNotSo, "no job named " + std::string(given) + " on " + name_ +
                        "; `ovra-cli jobs` lists the jobs"};
}

Outcome ManagerLink::NoServer(std::string_view given) const {
    return {kNotSo, "no server named " + std::string(given) + " on " + name_ +
                        "; `ovra-cli servers` lists the servers"};
}

Outcome ManagerLink::RefuseReadOnly(std::string_view command) const {
    return {kRefused, "the manager " + name_ + " admitted this client read-only, so " +
                          std::string(command) +
                          " changes nothing; another client holds the queue read-write: try "
                          "again once it has let go"};
}

} // namespace cli
