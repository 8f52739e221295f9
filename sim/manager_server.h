#pragma once
// The manager's side of the protocol: one poll() loop over every client, each with its own
// buffers, so a slow or dead client never holds up the others.

#include "farm.h"
#include "local_status_writer.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sim {

// A deliberate misbehaviour for tests and benchmarks, applied to every reply to `code`.
struct Fault {
    enum class Kind {
        CloseAfter, // send the first `bytes` bytes of the reply, then close
        Stall,      // send nothing and answer nothing more
        BadTag,     // the first record of a LIST or LJOB reply carries tag 0
        BigCount,   // announce five records more than follow, then stall
    } kind;
    std::string code;
    size_t bytes = 0;
};

// Parses "close-after:CODE:N", "stall:CODE", "bad-tag:CODE" or "big-count:CODE".
bool ParseFault(const std::string& text, Fault& out);

struct ServerOptions {
    std::string listen = "127.0.0.1";
    uint16_t port = 1710;
    bool refuse = false;   // greet every client with 0
    bool readOnly = false; // every client is read-only
    double speed = 1.0;    // farm seconds per real second
    // A client whose replies have waited this long without a byte of them being taken is
    // dropped.
    double unreadTimeout = 30.0;
    // Once the replies waiting for clients that do not read come to this together, the client
    // holding the most of them is dropped; and a client that has replies waiting gets no more
    // while the replies of all clients come to this.
    size_t unreadLimit = size_t{128} << 20;
    std::string localStatus; // directory of the local status file; empty = none
    // Every request handled, one line each ("client code"), appended as it arrives: tests
    // see what a client sent. Empty = none.
    std::string requestLog;
    std::vector<Fault> faults;
};

class ManagerServer {
  public:
    ManagerServer(Farm farm, ServerOptions options);
    ~ManagerServer();
    ManagerServer(const ManagerServer&) = delete;
    ManagerServer& operator=(const ManagerServer&) = delete;

    // Binds and listens; false with a reason on failure.
    bool Listen(std::string& error);
    uint16_t Port() const { return port_; }
    // Serves until `stop` becomes non-zero. Each time `drops` changes, every client connected
    // at that moment loses its connection, with one line on standard error; the manager goes
    // on listening and serves those that connect again as it served them before.
    void Run(const volatile std::sig_atomic_t& stop, const volatile std::sig_atomic_t& drops);

  private:
    using Clock = std::chrono::steady_clock;

    struct Client {
        int fd = -1;
        int number = 0;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
        size_t outAt = 0;
        size_t Pending() const { return out.size() - outAt; }
        // when the output last moved, ours or the socket's queue (-1 = not asked yet)
        Clock::time_point outputMoved;
        int queued = -1;
        bool readWrite = false;
        int32_t chgoPending = -1;   // job ids announced by a CHGO header, -1 = none
        std::vector<int32_t> order; // ... and those received so far
        bool closeAfterFlush = false;
        bool stalled = false;
        bool dead = false;
    };

    void Accept();
    void ReadFrom(Client& client);
    void WriteTo(Client& client);
    // Handles the whole requests that wait, while the client's replies and everyone's leave
    // room for more.
    void Parse(Client& client);
    bool RoomForReplies(const Client& client) const;
    // Drops a client whose output has not moved for the unread time-out.
    void CheckOutputMoves(Client& client);
    // Replies waiting that have not moved for a moment: the client is not reading them.
    bool NotReading(const Client& client) const;
    // While what the clients that do not read hold comes to the unread limit, drops the one
    // holding the most.
    void DropBiggestNonReaders();
    // Frees a buffer's memory once it is empty, when it has grown big.
    template <typename T>
    void Release(std::vector<T>& buffer);
    // Handles one whole request of its code's size, decoded by the protocol library's decoder
    // for its code; false = malformed, the connection closes.
    bool Handle(Client& client, std::span<const uint8_t> request);
    void Reply(Client& client, const char* code, std::vector<uint8_t> bytes);
    void Drop(Client& client, const std::string& why);
    void DropEveryClient();
    // Once a second: the local status file, with one line on stderr when writing starts to fail.
    void WriteLocalStatus();
    ManagerInfo ManagerStatus() const;

    Farm farm_;
    ServerOptions options_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::vector<Client> clients_;
    int nextClient_ = 1;
    Clock::time_point now_ = Clock::now(); // of this turn of the loop
    size_t pendingTotal_ = 0;              // replies waiting, over all clients
    size_t released_ = 0;                  // bytes freed since the heap was last trimmed
    std::unique_ptr<LocalStatusWriter> localStatus_;
    Clock::time_point nextStatus_;
    bool statusFailing_ = false;
    uint32_t tcpRequests_ = 0;
    double bootTime_ = 0;
    SystemBlock machine_{};
};

// The machine this program runs on, in the layout the manager reports.
SystemBlock ReadThisMachine();

} // namespace sim
