/*
 * Plays the server side of a TCP conversation from a prepared list of steps. The builder methods
 * append to steps_, Start launches a thread, Run accepts a client there and works through the
 * steps in order, and Finish stops and joins the thread and returns the recorded errors. steps_
 * has no lock, so it must be complete before Start; errors_ is guarded by mutex_, and stop_ is
 * atomic because both threads use it. The socket listens from construction on, so a client can
 * connect before Run reaches its accept.
 */
#include "script_peer.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Limits a single wait, not the whole script: every accept and every ReadExactly starts again with
// the full time.
constexpr int kWaitMs = 10000;

std::string Hex(const uint8_t* p, size_t n) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < n && i < 64; ++i) {
        // Two digits, a space and the terminating null fill the four bytes of b exactly.
        std::snprintf(b, sizeof b, "%02x ", p[i]);
        out += b;
    }
    if (n > 64) {
        out += "...";
    }
    return out;
}

// When bind or listen fails, returns -1 and leaves port as it was, so the peer's Port() stays 0.
int ListenLoopback(uint16_t& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one it chose.
    addr.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

ScriptPeer::ScriptPeer() {
    listenFd_ = ListenLoopback(port_);
}

ScriptPeer::~ScriptPeer() {
    // The thread must be joined before listenFd_ is closed, because Run may still be polling it.
    if (thread_.joinable()) {
        Finish();
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
    }
}

ScriptPeer& ScriptPeer::Expect(Bytes expected) {
    steps_.push_back({Step::Kind::Expect, std::move(expected), 0});
    return *this;
}
ScriptPeer& ScriptPeer::Skip(size_t n) {
    steps_.push_back({Step::Kind::Skip, {}, n});
    return *this;
}
ScriptPeer& ScriptPeer::Reply(Bytes bytes) {
    steps_.push_back({Step::Kind::Reply, std::move(bytes), 0});
    return *this;
}
ScriptPeer& ScriptPeer::ReplyInPieces(Bytes bytes, size_t piece) {
    // The count field carries the piece size here, which must be above zero because Run advances
    // by it.
    steps_.push_back({Step::Kind::ReplyPieces, std::move(bytes), piece});
    return *this;
}
ScriptPeer& ScriptPeer::Pause(int milliseconds) {
    steps_.push_back({Step::Kind::Pause, {}, static_cast<size_t>(milliseconds)});
    return *this;
}
ScriptPeer& ScriptPeer::Close() {
    steps_.push_back({Step::Kind::Close, {}, 0});
    return *this;
}
ScriptPeer& ScriptPeer::Stall() {
    steps_.push_back({Step::Kind::Stall, {}, 0});
    return *this;
}
ScriptPeer& ScriptPeer::AcceptNext() {
    steps_.push_back({Step::Kind::AcceptNext, {}, 0});
    return *this;
}

void ScriptPeer::Start() {
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

// Setting stop_ cuts short a wait for a connection, a Stall and the read after the last step. An
// Expect or Skip does not look at it and runs until its bytes arrive, the client closes or the
// deadline passes.
std::vector<std::string> ScriptPeer::Finish() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    return errors_;
}

void ScriptPeer::Error(std::string text) {
    std::lock_guard lock(mutex_);
    errors_.push_back(std::move(text));
}

// Collects n bytes over as many recv calls as TCP needs, so 100 bytes may come as 60 and then 40.
// Returns false on a close, an error or a silent client past the deadline; n of 0 succeeds without
// reading.
bool ScriptPeer::ReadExactly(int fd, uint8_t* out, size_t n) {
    size_t got = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            continue;
        }
        ssize_t r = recv(fd, out + got, n - got, 0);
        if (r <= 0) {
            return false;
        }
        got += static_cast<size_t>(r);
    }
    return true;
}

void ScriptPeer::Run() {
    auto acceptOne = [this]() -> int {
        pollfd p{listenFd_, POLLIN, 0};
        for (int waited = 0; waited < kWaitMs; waited += 20) {
            // Polling comes before the look at stop_, so a client already waiting is accepted even
            // after Finish was called.
            if (poll(&p, 1, 20) > 0) {
                return accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            }
            if (stop_) {
                break;
            }
        }
        return -1;
    };
    auto sendAll = [](int fd, const uint8_t* p, size_t n) {
        while (n > 0) {
            // MSG_NOSIGNAL turns a send to a closed connection into an error return instead of a
            // SIGPIPE that would kill the test process.
            ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
            if (r <= 0) {
                return false;
            }
            p += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    };

    int fd = acceptOne();
    if (fd < 0) {
        Error("the client never connected");
        return;
    }
    for (const Step& step : steps_) {
        // After Close or Stall there is no connection, so only AcceptNext can go on; any other
        // step ends the script without recording an error.
        if (fd < 0 && step.kind != Step::Kind::AcceptNext) {
            break;
        }
        switch (step.kind) {
        case Step::Kind::Expect: {
            Bytes got(step.bytes.size());
            if (!ReadExactly(fd, got.data(), got.size())) {
                Error("the client did not send the expected " + std::to_string(got.size()) +
                      " bytes: " + Hex(step.bytes.data(), step.bytes.size()));
                close(fd);
                return;
            }
            if (got != step.bytes) {
                Error("request mismatch: expected " + Hex(step.bytes.data(), step.bytes.size()) +
                      " got " + Hex(got.data(), got.size()));
                close(fd);
                return;
            }
            break;
        }
        case Step::Kind::Skip: {
            Bytes got(step.count);
            if (!ReadExactly(fd, got.data(), got.size())) {
                Error("the client did not send " + std::to_string(step.count) + " bytes");
                close(fd);
                return;
            }
            break;
        }
        case Step::Kind::Reply:
            sendAll(fd, step.bytes.data(), step.bytes.size());
            break;
        case Step::Kind::ReplyPieces:
            // Ten bytes with a piece size of 4 go out as 4, 4 and 2; the short sleep makes it
            // likely that the client receives them separately.
            for (size_t at = 0; at < step.bytes.size(); at += step.count) {
                size_t n = std::min(step.count, step.bytes.size() - at);
                sendAll(fd, step.bytes.data() + at, n);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            break;
        case Step::Kind::Pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.count));
            break;
        case Step::Kind::Close:
            close(fd);
            fd = -1;
            break;
        case Step::Kind::Stall: {
            uint8_t sink[4096];
            for (int waited = 0; waited < kWaitMs && !stop_; waited += 20) {
                pollfd p{fd, POLLIN, 0};
                // Incoming bytes are read and dropped so that the client's close behind them
                // becomes visible as a recv of 0.
                if (poll(&p, 1, 20) > 0 && recv(fd, sink, sizeof sink, 0) <= 0) {
                    break;
                }
            }
            close(fd);
            fd = -1;
            break;
        }
        case Step::Kind::AcceptNext:
            if (fd >= 0) {
                close(fd);
            }
            fd = acceptOne();
            if (fd < 0) {
                Error("the client did not connect again");
                return;
            }
            break;
        }
    }
    // The script is done: anything more the client sends is a request nobody expected.
    if (fd >= 0) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) {
                continue;
            }
            uint8_t extra[256];
            ssize_t r = recv(fd, extra, sizeof extra, 0);
            if (r <= 0) {
                break;
            }
            Error("unexpected bytes after the script: " + Hex(extra, static_cast<size_t>(r)));
        }
        close(fd);
    }
}

// Closing the listener makes connections to the port fail, but nothing reserves the number
// afterwards.
uint16_t DeadPort() {
    uint16_t port = 0;
    int fd = ListenLoopback(port);
    close(fd);
    return port;
}
