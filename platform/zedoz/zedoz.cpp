/*
 * Carries raw bytes over a non-blocking TCP socket and bounds its waits with a deadline and poll.
 * Connect puts the socket into the caller's descriptor; Send and the receive calls then try the
 * system call first and wait through ReadyAgain when it would block. Small receives are served
 * from one buffer tied to a single handle, so a change of connection has to empty it. A lost
 * connection is reported from inside the failing call, whose handler may release the object, which
 * is why the public calls count their depth. The time-out scale and the wait hook are shared by
 * the whole process.
 */
#include "zedoz.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr float kConnectTimeout = 5.0f;
constexpr const char* kClosedByManager = "the manager closed the connection";

double g_timeoutScale = 1.0;

using Clock = std::chrono::steady_clock;

// The steady clock keeps a deadline in place when the wall clock is set. A negative time-out
// counts as zero; 5 s at a scale of 0.01 ends 50 ms from now.
Clock::time_point DeadlineAfter(float seconds) {
    double scaled = std::max(0.0, static_cast<double>(seconds) * g_timeoutScale);
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(scaled));
}

// Milliseconds left until `deadline`, rounded up so a short wait is not turned into a spin.
int MillisecondsLeft(Clock::time_point deadline) {
    // With 0.3 ms left this gives 1, where rounding down would give 0 and make poll return at
    // once, over and over. The cap of 1 << 30 ms keeps the cast within int; WaitFor simply goes
    // round again after such a wait.
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// Names the time-out as the caller gave it, before the scale is applied.
std::string TimeoutText(float seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "timed out after %g s waiting for the manager", seconds);
    return text;
}

zedoz::WaitHook g_waitHook;

// How often a long wait gives the window its turn, and after how long it starts to.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);
// Counted from the start of one WaitFor call, not of the whole transfer: a reply whose pieces
// arrive 80 ms apart does not reach the hook, while a silent peer brings it in after about two
// slices.
constexpr auto kWaitBeforeHook = std::chrono::milliseconds(100);
constexpr int kWaitCancelled = -2;

// Waits until `fd` is ready for `events` or the deadline passes. 1 = ready, 0 = time-out,
// -1 = error (errno set), kWaitCancelled = the wait hook asked to stop.
int WaitFor(int fd, short events, Clock::time_point deadline) {
    const auto start = Clock::now();
    for (;;) {
        // Worked out anew in each round, since poll may come back early for a slice's end or a
        // signal.
        int ms = MillisecondsLeft(deadline);
        if (g_waitHook) {
            ms = std::min(ms, static_cast<int>(kWaitSlice.count()));
        }
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, ms);
        // An error or hang-up on the socket also counts as ready here; the send, recv or
        // getsockopt that follows finds out which it was.
        if (r > 0) {
            return 1;
        }
        if (r < 0 && errno != EINTR) {
            return -1;
        }
        // A poll that ran out may have reached just the end of a 50 ms slice, so the clock decides
        // whether the time-out is real.
        if (r == 0 && Clock::now() >= deadline) {
            return 0;
        }
        if (g_waitHook && Clock::now() - start >= kWaitBeforeHook && !g_waitHook()) {
            return kWaitCancelled;
        }
    }
}

// What a failed wait says.
std::string WaitFailure(int w, float timeout) {
    // For w == -1 this reads errno, so nothing that could change it may run between the failed
    // wait and this call.
    return w == 0                ? TimeoutText(timeout)
           : w == kWaitCancelled ? std::string("the wait was given up: the window is closing")
                                 : std::string(std::strerror(errno));
}

std::string HostText(const ConnectionInfo* info) {
    if (info == nullptr) {
        return "\"\"";
    }
    // The host field may be filled to its last byte without a terminator, so its length is bounded
    // by the field's size.
    size_t n = strnlen(info->host, sizeof info->host);
    return std::string("\"").append(info->host, n).append("\"");
}

// After a send or receive that could not go on at once: true when the socket is ready again
// within `deadline`; false with `why` the wait failed.
bool ReadyAgain(int fd, short events, Clock::time_point deadline, float timeout, std::string& why) {
    // The deadline bounds the wait; `timeout` serves the message alone.
    const int w = WaitFor(fd, events, deadline);
    if (w > 0) {
        return true;
    }
    why = WaitFailure(w, timeout);
    return false;
}

// What a lost connection says, `doing` what it was lost in ("sending", "receiving").
std::string LostText(const ConnectionInfo* info, const char* doing, const std::string& why) {
    return "Lost the connection to the manager " + HostText(info) + " (port " +
           std::to_string(info->port) + ") while " + doing + ": " + why;
}

} // namespace

void ResetConnectionInfo(ConnectionInfo& info) {
    // Zero is a valid descriptor, so the handle has to be set to -1 after the clearing, or Connect
    // would take descriptor 0 for an open connection and close it.
    std::memset(&info, 0, sizeof info);
    info.handle = -1;
    info.reserved284 = -1;
}

void tcCOMM::Report(int code, const char* text) {
    if (handler_) {
        handler_(code, text);
    }
}

// Marks a call of the object as running; the outermost one to return carries out a release
// that the error handler asked for meanwhile.
class TCPcomm::CallGuard {
  public:
    // Must be the first local of a call, so that it is destroyed last: once it has gone, the
    // object may be gone too. When zedozDestroy runs in Send's error handler, depth_ is 1, Release
    // only sets the flag, and the delete happens here as Send returns.
    explicit CallGuard(TCPcomm& comm) : comm_(comm) { ++comm_.depth_; }
    ~CallGuard() {
        if (--comm_.depth_ == 0 && comm_.releasePending_) {
            delete &comm_;
        }
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

  private:
    TCPcomm& comm_;
};

TCPcomm::TCPcomm() = default;

TCPcomm::~TCPcomm() = default;

int TCPcomm::Initialize(int /*flags*/) {
    ready_ = true;
    return 1;
}

void TCPcomm::Release() {
    if (depth_ > 0) {
        releasePending_ = true;
    } else {
        // The object must have come from new, as zedozCreate makes it, and the caller may not
        // touch it afterwards.
        delete this;
    }
}

void TCPcomm::DropBuffer() {
    bufferStart_ = bufferEnd_ = 0;
    bufferedHandle_ = -1;
}

int TCPcomm::Connect(ConnectionInfo* info) {
    CallGuard guard(*this);
    if (info == nullptr) {
        return 1;
    }
    if (!ready_) {
        Report(0, "The connection to the manager was not prepared.");
        return 1;
    }
    if (info->handle >= 0) {
        Disconnect(info);
    }
    // The system reuses descriptor numbers, so the new socket may get the old one's number; bytes
    // left from the old connection would then pass for the new one's.
    DropBuffer();

    std::string host(info->host, strnlen(info->host, sizeof info->host));
    const unsigned port = info->port;
    char portText[16];
    std::snprintf(portText, sizeof portText, "%u", port);
    std::string where = "the manager " + HostText(info) + " on port " + portText;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), portText, &hints, &found);
    if (rc != 0 || found == nullptr) {
        std::string text = "Cannot find the manager " + HostText(info) + " (port " + portText +
                           "): " + (rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc));
        Report(0, text.c_str());
        return 1;
    }

    // One deadline for the whole attempt, however many addresses the name has.
    const auto deadline = DeadlineAfter(kConnectTimeout);
    std::string lastError = "Connection refused";
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        // Non-blocking from the start, so that connect itself returns at once and the deadline
        // applies to it; close-on-exec keeps the socket out of programs started later.
        int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        int r = ::connect(s, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            int w = WaitFor(s, POLLOUT, deadline);
            // Leaves the loop altogether, whereas a refused address moves on to the next. The
            // socket has to be closed here because fd does not hold it yet.
            if (w == 0 || w == kWaitCancelled) {
                lastError = WaitFailure(w, kConnectTimeout);
                close(s);
                break; // the time budget is spent
            }
            // Writable means that the attempt has ended, not that it succeeded; SO_ERROR holds the
            // outcome. It is put back into r and errno so that the test below treats an immediate
            // and a delayed failure alike.
            int err = 0;
            socklen_t len = sizeof err;
            if (w < 0) {
                err = errno;
            } else if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
                err = errno;
            }
            r = err == 0 ? 0 : -1;
            errno = err;
        }
        if (r != 0) {
            lastError = std::strerror(errno);
            close(s);
            continue;
        }
        fd = s;
    }
    freeaddrinfo(found);

    if (fd < 0) {
        std::string text = "Cannot connect to " + where + ": " + lastError;
        Report(0, text.c_str());
        return 1;
    }
    int one = 1;
    // Sends a small request at once instead of letting the kernel hold it back until earlier data
    // is acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    info->handle = fd;
    bufferedHandle_ = fd;
    return 0;
}

int TCPcomm::Send(ConnectionInfo* info, const void* buffer, int length, float timeout) {
    CallGuard guard(*this);
    if (info == nullptr || info->handle < 0) {
        Report(0, "No connection to the manager is open.");
        return 1;
    }
    if (length < 0 || (length > 0 && buffer == nullptr)) {
        return 1;
    }
    // One deadline covers the whole buffer; a peer that takes a few bytes at a time does not get a
    // fresh time-out with each piece.
    const auto deadline = DeadlineAfter(timeout);
    const auto* p = static_cast<const unsigned char*>(buffer);
    size_t left = static_cast<size_t>(length);
    while (left > 0) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which by default ends the process; this way it comes back as an error and is reported.
        ssize_t n = ::send(info->handle, p, left, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        std::string why;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (ReadyAgain(info->handle, POLLOUT, deadline, timeout, why)) {
                continue;
            }
        } else {
            why = std::strerror(errno);
        }
        Report(0, LostText(info, "sending", why).c_str());
        return 1;
    }
    return 0;
}

bool TCPcomm::BeginReceive(ConnectionInfo* info) {
    if (info == nullptr || info->handle < 0) {
        Report(0, "No connection to the manager is open.");
        return false;
    }
    // Bytes held for another handle belong to another conversation and are thrown away.
    if (bufferedHandle_ != info->handle) {
        DropBuffer();
        bufferedHandle_ = info->handle;
    }
    if (buffer_.empty()) {
        buffer_.resize(kReceiveBuffer);
    }
    return true;
}

ssize_t TCPcomm::ReceiveSome(ConnectionInfo* info, unsigned char* target, size_t room,
                             Clock::time_point deadline, float timeout) {
    for (;;) {
        // `room` must not be zero: recv would then return 0, which is read below as the peer's
        // close.
        const ssize_t n = ::recv(info->handle, target, room, 0);
        if (n > 0) {
            return n;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        std::string why;
        if (n == 0) {
            why = kClosedByManager;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (ReadyAgain(info->handle, POLLIN, deadline, timeout, why)) {
                continue;
            }
        } else {
            why = std::strerror(errno);
        }
        Report(0, LostText(info, "receiving", why).c_str());
        return -1;
    }
}

int TCPcomm::Receive(ConnectionInfo* info, void* buffer, int length, float timeout) {
    CallGuard guard(*this);
    if (!BeginReceive(info)) {
        return 1;
    }
    if (length < 0 || (length > 0 && buffer == nullptr)) {
        return 1;
    }

    auto* out = static_cast<unsigned char*>(buffer);
    size_t want = static_cast<size_t>(length);

    // Bytes held from an earlier read go first. For 100 wanted with 30 held, 30 are copied here
    // and the loop fetches the other 70.
    size_t have = std::min(want, bufferEnd_ - bufferStart_);
    std::memcpy(out, buffer_.data() + bufferStart_, have);
    bufferStart_ += have;
    out += have;
    want -= have;
    if (want == 0) {
        return 0;
    }

    // Here the buffer has been used up, so the refill below may overwrite it from its front.
    const auto deadline = DeadlineAfter(timeout);
    while (want > 0) {
        // Large requests go straight into the caller's buffer; small ones refill ours.
        const bool direct = want >= buffer_.size();
        unsigned char* target = direct ? out : buffer_.data();
        size_t room = direct ? want : buffer_.size();
        const ssize_t n = ReceiveSome(info, target, room, deadline, timeout);
        if (n < 0) {
            return 1;
        }
        const auto got = static_cast<size_t>(n);
        if (direct) {
            out += got;
            want -= got;
        } else {
            // A read may bring more than was asked for: with 20 wanted and 1000 received, 20 are
            // copied and bytes 20 to 999 stay for the next call.
            size_t take = std::min(want, got);
            std::memcpy(out, buffer_.data(), take);
            out += take;
            want -= take;
            bufferStart_ = take;
            bufferEnd_ = got;
        }
    }
    return 0;
}

int TCPcomm::ReceiveInPlace(ConnectionInfo* info, size_t length, float timeout, const void** data) {
    CallGuard guard(*this);
    if (data == nullptr || !BeginReceive(info)) {
        return 1;
    }
    if (length > buffer_.size()) {
        buffer_.resize(length); // the buffer only grows
    }
    // What is held moves to the front when the rest would not fit behind it, or when it does
    // not stand on a multiple of kInPlaceAlignment: the caller reads records there.
    if (bufferStart_ % kInPlaceAlignment != 0 ||
        (bufferEnd_ - bufferStart_ < length && buffer_.size() - bufferStart_ < length)) {
        // The ranges may overlap, hence memmove. With a buffer of 262144 bytes, 100 held at 200000
        // and 100000 asked for, the 62144 bytes from there on are too few, so the 100 move to the
        // front.
        std::memmove(buffer_.data(), buffer_.data() + bufferStart_, bufferEnd_ - bufferStart_);
        bufferEnd_ -= bufferStart_;
        bufferStart_ = 0;
    }
    if (bufferEnd_ - bufferStart_ < length) {
        // the clock is read only when the bytes are not all here: a load asks thousands of times
        const auto deadline = DeadlineAfter(timeout);
        while (bufferEnd_ - bufferStart_ < length) {
            // Asks for as much as the buffer has room for, so that later records are often here
            // already.
            const ssize_t n = ReceiveSome(info, buffer_.data() + bufferEnd_,
                                          buffer_.size() - bufferEnd_, deadline, timeout);
            if (n < 0) {
                return 1;
            }
            bufferEnd_ += static_cast<size_t>(n);
        }
    }
    *data = buffer_.data() + bufferStart_;
    // Marks the bytes as consumed but leaves them in place; the next receive may move or overwrite
    // them, which ends the life of `*data`.
    bufferStart_ += length;
    return 0;
}

int TCPcomm::CheckIdle(ConnectionInfo* info) {
    // When called from inside another call, as the wait hook might do, it answers 0 and leaves a
    // lost connection to the call that is running.
    if (depth_ > 0 || info == nullptr || info->handle < 0) {
        return 0;
    }
    CallGuard guard(*this);
    if (bufferedHandle_ == info->handle && bufferEnd_ > bufferStart_) {
        return 0; // bytes held already: whatever follows is the next reply's business
    }
    unsigned char byte = 0;
    // Peeking leaves a waiting byte for the next receive; a result of 0 means the peer has closed.
    const ssize_t n = ::recv(info->handle, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))) {
        return 0;
    }
    Report(0,
           LostText(info, "receiving", n == 0 ? kClosedByManager : std::strerror(errno)).c_str());
    return 1;
}

void TCPcomm::Disconnect(ConnectionInfo* info) {
    CallGuard guard(*this);
    if (info == nullptr) {
        return;
    }
    if (info->handle >= 0) {
        close(info->handle);
    }
    // Compared before the handle is overwritten, or the buffer would keep the bytes of a closed
    // socket.
    if (bufferedHandle_ == info->handle) {
        DropBuffer();
    }
    info->handle = -1;
}

TCPcomm* zedozCreate(int kind) {
    if (kind != 1) {
        return nullptr;
    }
    return new TCPcomm();
}

void zedozDestroy(TCPcomm* object) {
    if (object != nullptr) {
        object->Release();
    }
}

namespace zedoz {
void SetWaitHook(WaitHook hook) {
    g_waitHook = std::move(hook);
}

void SetTimeoutScaleForTesting(double scale) {
    // Zero or a negative factor puts back the normal time-outs.
    g_timeoutScale = scale > 0 ? scale : 1.0;
}
double TimeoutScale() {
    return g_timeoutScale;
}
} // namespace zedoz
