#pragma once
// The manager's side of the protocol: one poll() loop over every client, each with its own
// buffers, so a slow or dead client never holds up the others.

#include "farm.h"

#include <csignal>
#include <cstdint>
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
    // Serves until `stop` becomes non-zero.
    void Run(const volatile std::sig_atomic_t& stop);

  private:
    struct Client {
        int fd = -1;
        int number = 0;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
        size_t outAt = 0;
        bool readWrite = false;
        int32_t chgoPending = -1; // job ids still to come after a CHGO header
        bool closeAfterFlush = false;
        bool stalled = false;
        bool dead = false;
    };

    void Accept();
    void ReadFrom(Client& client);
    void WriteTo(Client& client);
    void Parse(Client& client);
    // Handles one whole request of its code's size, decoded by the protocol library's decoder
    // for its code; false = malformed, the connection closes.
    bool Handle(Client& client, std::span<const uint8_t> request);
    void Reply(Client& client, const char* code, std::vector<uint8_t> bytes);
    void Drop(Client& client, const std::string& why);
    ManagerInfo ManagerStatus() const;

    Farm farm_;
    ServerOptions options_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::vector<Client> clients_;
    int nextClient_ = 1;
    uint32_t tcpRequests_ = 0;
    double bootTime_ = 0;
    SystemBlock machine_{};
};

// The machine this program runs on, in the layout the manager reports.
SystemBlock ReadThisMachine();

} // namespace sim
