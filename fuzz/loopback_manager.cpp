#include "loopback_manager.h"

#include <cstdio>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A client that neither reads nor closes for this long is stuck: the target has a fault.
constexpr int kStuckMs = 30000;
} // namespace

LoopbackManager::LoopbackManager() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 4) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        std::perror("loopback manager");
        std::abort();
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
}

LoopbackManager::~LoopbackManager() {
    stop_ = true;
    thread_.join();
    close(listenFd_);
}

void LoopbackManager::SetStream(std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    stream_.assign(bytes.begin(), bytes.end());
}

void LoopbackManager::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !busy_; });
}

void LoopbackManager::Run() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = true;
            sending_ = stream_;
        }
        Serve(fd);
        close(fd);
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

void LoopbackManager::Serve(int fd) {
    // The client reads while it sends its requests, so the stream cannot block for long; a
    // client that has closed makes send fail, and the rest is not wanted.
    for (size_t at = 0; at < sending_.size();) {
        const ssize_t n = send(fd, sending_.data() + at, sending_.size() - at, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        at += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    // Reading the requests to the end keeps the close orderly: a socket closed with unread
    // bytes resets the connection, which could cut off what the client has not read yet.
    char sink[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kStuckMs) <= 0) {
            std::fprintf(stderr, "loopback manager: the client neither read nor closed\n");
            std::abort();
        }
        if (recv(fd, sink, sizeof sink, 0) <= 0) {
            return;
        }
    }
}
