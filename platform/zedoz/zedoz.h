#pragma once
// zedoz: the communication library that carries every exchange with the network manager.
//
// The contract the client relies on:
//   - raw bytes on the wire, no framing: what Send is given is exactly what the peer reads;
//   - Receive returns 0 only when exactly `length` bytes arrived within the time-out;
//   - every failure is reported synchronously, from inside the failing call, to the handler
//     registered with RegisterErrorHandler (code 0 = error, 1 = warning), and then the call
//     returns non-zero;
//   - the object is never freed while one of its own calls runs: zedozDestroy called from the
//     error handler (the session tears itself down there) defers the delete until the
//     outermost call has returned.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <sys/types.h>

// The connection descriptor, one per session. Only the fields the client names are given
// meaning; the layout is fixed because the client fills it by offset.
struct ConnectionInfo {
    int32_t reserved0;    // 0
    int32_t reserved4;    // 0
    int32_t reserved8;    // not set by the client
    int32_t handle;       // 12: the socket, -1 while no connection is open
    int32_t reserved16;   // 0
    char reserved20[264]; // empty string
    int32_t reserved284;  // -1
    int32_t reserved288;  // 0
    char host[260];       // 292: the manager name
    uint16_t port;        // 552: TCP port
    uint16_t pad554;
    int32_t reserved556; // 0
    int32_t reserved560; // 0
};
static_assert(sizeof(ConnectionInfo) == 564);
static_assert(offsetof(ConnectionInfo, handle) == 12);
static_assert(offsetof(ConnectionInfo, reserved284) == 284);
static_assert(offsetof(ConnectionInfo, host) == 292);
static_assert(offsetof(ConnectionInfo, port) == 552);
static_assert(offsetof(ConnectionInfo, reserved556) == 556);

// Fills `info` with the values of a fresh connect: everything zero but the handle and the
// field at 284 (-1 each), the host and the port.
void ResetConnectionInfo(ConnectionInfo& info);

// Base of every transport kind: owns the error reporting.
class tcCOMM {
  public:
    using ErrorHandler = std::function<void(int code, const char* text)>;

    virtual ~tcCOMM() = default;

    // Readies the object; non-zero = ready. The argument is always 0.
    virtual int Initialize(int flags) = 0;

    void RegisterErrorHandler(ErrorHandler handler) { handler_ = std::move(handler); }

    // The integer option the client sets to 1 before use. It asks the library to report
    // failures through the handler rather than only by result, which is what ours always does.
    void SetOption(int value) { option_ = value; }

  protected:
    void Report(int code, const char* text);

  private:
    ErrorHandler handler_;
    int option_ = 0;
};

// TCP transport over POSIX sockets.
class TCPcomm : public tcCOMM {
  public:
    // The receive buffer's size. A big queue's reply (tens of megabytes) is read in a few
    // hundred system calls, and the kernel acknowledges in as few rounds; a receive of at least
    // this many bytes goes from the socket straight into the caller's buffer.
    static constexpr size_t kReceiveBuffer = 256 * 1024;

    TCPcomm();
    ~TCPcomm() override;
    TCPcomm(const TCPcomm&) = delete;
    TCPcomm& operator=(const TCPcomm&) = delete;

    int Initialize(int flags) override;

    // 0 = connected; the socket lands in info->handle. Bounded by a 5 s time-out.
    int Connect(ConnectionInfo* info);
    // 0 = all `length` bytes sent within `timeout` seconds.
    int Send(ConnectionInfo* info, const void* buffer, int length, float timeout);
    // 0 = exactly `length` bytes received within `timeout` seconds.
    int Receive(ConnectionInfo* info, void* buffer, int length, float timeout);
    // As Receive, but the `length` bytes are left in the receive buffer: `*data` points at them,
    // on a multiple of kInPlaceAlignment, until the next call on this transport. A queue's
    // records are read where they arrived instead of being copied out first.
    static constexpr size_t kInPlaceAlignment = 4;
    int ReceiveInPlace(ConnectionInfo* info, size_t length, float timeout, const void** data);
    // Closes the connection; afterwards info->handle reads -1.
    void Disconnect(ConnectionInfo* info);
    // Between requests: whether the open connection still stands, without reading a byte. 0
    // when it does (or a call is running, or bytes wait that nobody asked for); a manager that
    // closed it, or a socket in error, is reported as the receive that would next meet it,
    // and gives 1.
    int CheckIdle(ConnectionInfo* info);

    // Called by zedozDestroy: deletes now, or after the running call returns.
    void Release();

  private:
    class CallGuard;
    friend class CallGuard;

    void DropBuffer();
    // Checks the connection and readies the buffer for it; false (reported) without one.
    bool BeginReceive(ConnectionInfo* info);
    // One recv() of at most `room` bytes into `target`, waiting for them until `deadline`; the
    // bytes received, or -1 when the connection failed (reported).
    ssize_t ReceiveSome(ConnectionInfo* info, unsigned char* target, size_t room,
                        std::chrono::steady_clock::time_point deadline, float timeout);

    int depth_ = 0;
    bool releasePending_ = false;
    bool ready_ = false; // Initialize ran: Connect refuses before

    // Small receives (the queue arrives record by record) are served from here, so a load
    // costs a system call per buffer, not per record.
    std::vector<unsigned char> buffer_;
    size_t bufferStart_ = 0;
    size_t bufferEnd_ = 0;
    int bufferedHandle_ = -1;
};

// kind 1 is TCP; any other kind gives null.
TCPcomm* zedozCreate(int kind);
void zedozDestroy(TCPcomm* object);

namespace zedoz {
// Called, on the thread that waits, every 50 ms of a send, receive or connect that has waited
// 100 ms or more: the window layer lets the window repaint there and watches for a close.
// false gives the wait up, reported as a lost connection. One hook for the process; an empty
// one removes it.
using WaitHook = std::function<bool()>;
void SetWaitHook(WaitHook hook);

// Test-only: every time-out (the 5 s connect included) is multiplied by this factor, so a
// time-out test takes milliseconds. 1.0 in the program.
void SetTimeoutScaleForTesting(double scale);
double TimeoutScale();
} // namespace zedoz
