/*
 * Serves the simulated farm to many TCP clients from a single poll loop. Each turn of Run moves
 * the farm's clock, reads and writes the ready sockets, drops clients that do not take their
 * replies, handles queued requests, and accepts new connections last. Bytes go from ReadFrom into
 * a client's input buffer, Parse cuts them into requests, Handle asks the farm, and Reply queues
 * the answer for WriteTo. pendingTotal_ counts the reply bytes waiting for all clients, so
 * whatever queues, sends or discards replies has to keep it in step. A dropped client is only
 * marked dead; Run erases it at the end of the turn.
 */
#include "manager_server.h"

#include "proto/log_lines.h"
#include "proto/requests.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace sim {

namespace {

// What the manager holds for its clients. A client's next request is handled only while less
// than kClientReplies of its replies wait, so it holds that plus one reply at most (an LJOB
// of a big farm is tens of MB). A client with nothing waiting is always served: one that
// reads every reply before it asks again must never wait on those that do not read. A client
// is not read from while kClientInput of its requests wait unhandled.
constexpr size_t kClientReplies = size_t{4} << 20;
// ReadFrom tests this after it has added a block, so the buffer can pass it by nearly one read.
constexpr size_t kClientInput = size_t{64} << 10;
// Replies that have not moved for this long count as unread when the unread limit is
// reached. A client reading a reply takes some of it every few milliseconds, however slowly
// it goes; one that stands this long is not reading.
constexpr auto kStillWhenNotReading = std::chrono::seconds(1);
// Emptied buffers bigger than this give their memory back.
constexpr size_t kKeptCapacity = size_t{256} << 10;
constexpr size_t kTrimAfter = size_t{1} << 20;
// Bounds what a CHGO can make a client's order list hold: a million ids of four bytes.
constexpr int32_t kMaxOrderIds = 1'000'000;
constexpr int32_t kManagerVersion = 250;

std::vector<uint8_t> Int32Bytes(int32_t v) {
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &v, 4);
    return out;
}

// Copies the record's memory as it stands, so T has to be trivially copyable and laid out as it
// goes on the wire, in the host's byte order.
template <typename T>
std::vector<uint8_t> RecordBytes(const T& record) {
    std::vector<uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &record, sizeof(T));
    return out;
}

// Sizes too big for 32 bits become the largest value instead of wrapping: 5 GiB would otherwise
// come out as 1 GiB.
uint32_t Clip32(unsigned long long v) {
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

} // namespace

// Reads KIND:CODE, or close-after:CODE:N. The code must be one RequestSize knows. `out` may be
// partly filled when the result is false, so callers must not use it then.
bool ParseFault(const std::string& text, Fault& out) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    for (std::string part; std::getline(ss, part, ':');) {
        parts.push_back(part);
    }
    if (parts.size() < 2 || RequestSize(parts[1]) < 0) {
        return false;
    }
    out = Fault{};
    out.code = parts[1];
    if (parts[0] == "close-after" && parts.size() == 3) {
        out.kind = Fault::Kind::CloseAfter;
        out.bytes = std::strtoull(parts[2].c_str(), nullptr, 10);
        return true;
    }
    if (parts.size() != 2) {
        return false;
    }
    if (parts[0] == "stall") {
        out.kind = Fault::Kind::Stall;
    } else if (parts[0] == "bad-tag") {
        out.kind = Fault::Kind::BadTag;
    } else if (parts[0] == "big-count") {
        out.kind = Fault::Kind::BigCount;
    } else {
        return false;
    }
    return true;
}

// Describes the machine the simulator runs on. A source that cannot be read leaves its fields at
// zero or at the fallback set here, so this never fails.
SystemBlock ReadThisMachine() {
    SystemBlock m{};
    struct sysinfo si {};
    if (sysinfo(&si) == 0) {
        // The counts come in units of mem_unit bytes; the wide type keeps the products from
        // overflowing before Clip32 cuts them down.
        const unsigned long long unit = si.mem_unit;
        m.totalPhysical = Clip32(si.totalram * unit);
        m.availablePhysical = Clip32((si.freeram + si.bufferram) * unit);
        m.totalPageFile = Clip32(si.totalswap * unit);
        m.availablePageFile = Clip32(si.freeswap * unit);
        m.totalVirtual = Clip32((si.totalram + si.totalswap) * unit);
        m.availableVirtual = Clip32((si.freeram + si.freeswap) * unit);
    }
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    m.processorCount = cpus > 0 ? static_cast<uint32_t>(cpus) : 1;
#if defined(__x86_64__) || defined(__i386__)
    // x86: the family number is what the level field holds
    m.processorArchitecture = 0;
    m.processorLevel = 6;
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        // The first processor's entry is enough. When the file cannot be opened or has no such
        // line, the level set above stays.
        if (line.rfind("cpu family", 0) == 0) {
            auto colon = line.find(':');
            if (colon != std::string::npos) {
                m.processorLevel = static_cast<uint16_t>(std::atoi(line.c_str() + colon + 1));
            }
            break;
        }
    }
#else
    m.processorArchitecture = 0xFFFF; // none of the architectures the protocol names
#endif
    struct utsname u {};
    if (uname(&u) == 0) {
        unsigned major = 0, minor = 0, build = 0;
        // A release of "6.8.0-45-generic" gives 6, 8 and 0; a part that is missing stays 0.
        std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
        m.majorVersion = major;
        m.minorVersion = minor;
        m.buildNumber = build;
        std::string extra = std::string(u.sysname) + " " + u.release + " " + u.machine;
        SetFieldText(m.osExtra, extra);
    }
    m.platformId = 2;
    // getpwuid returns null for a user id without a password entry, as can happen in a container.
    const passwd* pw = getpwuid(geteuid());
    SetFieldText(m.userName, pw != nullptr ? pw->pw_name : "unknown");
    const char* tmp = std::getenv("TMPDIR");
    SetFieldText(m.tempDirectory, tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    return m;
}

// bootTime_ is read from farm_, not from the parameter, which has been moved from by then; farm_
// must therefore be declared before bootTime_. The body uses options_ for the same reason.
ManagerServer::ManagerServer(Farm farm, ServerOptions options)
    : farm_(std::move(farm)), options_(std::move(options)), bootTime_(farm_.Now()),
      machine_(ReadThisMachine()) {
    if (!options_.localStatus.empty()) {
        localStatus_ = std::make_unique<LocalStatusWriter>(options_.localStatus);
    }
}

ManagerServer::~ManagerServer() {
    for (Client& c : clients_) {
        // Drop sets fd to -1, so a descriptor it has closed is not closed again here.
        if (c.fd >= 0) {
            close(c.fd);
        }
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
    }
}

// Tries the address as IPv4, then as IPv6; host names are not looked up. On failure after the
// socket is made, the descriptor stays in listenFd_ and the destructor closes it.
bool ManagerServer::Listen(std::string& error) {
    sockaddr_storage addr{};
    socklen_t len = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
    if (inet_pton(AF_INET, options_.listen.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(options_.port);
        len = sizeof *v4;
    } else if (inet_pton(AF_INET6, options_.listen.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(options_.port);
        len = sizeof *v6;
    } else {
        error = "not an IPv4 or IPv6 address: " + options_.listen;
        return false;
    }
    listenFd_ = socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    int one = 1;
    // Lets a restarted simulator bind the same port while connections of the last run are still in
    // TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        listen(listenFd_, 64) != 0) {
        error = "cannot listen on " + options_.listen + " port " + std::to_string(options_.port) +
                ": " + std::strerror(errno);
        return false;
    }
    // Asks the system for the port actually bound, which differs from the option when that was 0.
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &boundLen);
    port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                             : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    return true;
}

// Runs until `stop` is set or poll fails. The order within a turn matters: fds[i] belongs to
// clients_[i - 1], so no client may be added or erased until the sockets have been served.
void ManagerServer::Run(const volatile std::sig_atomic_t& stop,
                        const volatile std::sig_atomic_t& drops) {
    const auto start = Clock::now();
    const double farmStart = farm_.Now();
    std::sig_atomic_t dropsDone = drops;
    std::vector<pollfd> fds;
    while (stop == 0) {
        fds.clear();
        fds.push_back({listenFd_, POLLIN, 0});
        for (const Client& c : clients_) {
            short events = 0;
            // A client whose input is full is not polled for reading, which leaves further bytes
            // in the kernel and in time holds the sender back.
            if (c.in.size() < kClientInput) {
                events |= POLLIN;
            }
            if (c.Pending() > 0) {
                events |= POLLOUT;
            }
            fds.push_back({c.fd, events, 0});
        }
        // The timeout keeps the farm's clock and the unread checks going when no socket stirs.
        int n = poll(fds.data(), fds.size(), 100);
        // An interrupted poll is no error: revents are still the zeros set above, so the turn goes
        // on without touching a socket.
        if (n < 0 && errno != EINTR) {
            std::fprintf(stderr, "ovra-manager-sim: poll: %s\n", std::strerror(errno));
            return;
        }
        now_ = Clock::now();
        // Farm time is worked out from the start each turn, not added up, so rounding does not
        // build up. At speed 60, two real seconds after the start put the farm 120 seconds on.
        const double elapsed = std::chrono::duration<double>(now_ - start).count();
        farm_.AdvanceTo(farmStart + elapsed * options_.speed);
        if (localStatus_ != nullptr && now_ >= nextStatus_) {
            WriteLocalStatus();
        }
        // the signal cuts poll() short, so the drop happens at once; a connection still
        // waiting to be accepted is not a client yet, and is served
        if (drops != dropsDone) {
            // Signals that arrive within one turn are answered by a single drop.
            dropsDone = drops;
            DropEveryClient();
        }

        for (size_t i = 1; i < fds.size(); ++i) {
            Client& c = clients_[i - 1];
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !c.dead) {
                ReadFrom(c);
            }
            if ((fds[i].revents & POLLOUT) != 0 && !c.dead) {
                WriteTo(c);
            }
        }
        // Refreshes outputMoved for every live client first, because the choice of whom to drop
        // next rests on it.
        for (Client& c : clients_) {
            if (!c.dead) {
                CheckOutputMoves(c);
            }
        }
        DropBiggestNonReaders();
        // every turn, not only on input: a client may have waited for room that others made
        for (Client& c : clients_) {
            if (!c.dead && !c.in.empty()) {
                Parse(c);
            }
        }
        if ((fds[0].revents & POLLIN) != 0) {
            Accept();
        }
        // Safe only here, after the last use of this turn's indexes into clients_.
        clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                      [](const Client& c) { return c.dead; }),
                       clients_.end());
#ifdef __GLIBC__
        // Trimming walks the heap, so it waits until the buffers given back add up to kTrimAfter.
        if (released_ >= kTrimAfter) {
            // freed blocks otherwise stay with the process, and an idle manager keeps the
            // memory of every reply it ever queued
            malloc_trim(0);
            released_ = 0;
        }
#endif
    }
}

// Runs at most once per real second, whatever the farm's speed. A failure that lasts is reported
// once; the next success arms the message again.
void ManagerServer::WriteLocalStatus() {
    nextStatus_ = now_ + std::chrono::seconds(1);
    std::string error;
    if (localStatus_->Write(farm_, error)) {
        statusFailing_ = false;
    } else if (!statusFailing_) {
        std::fprintf(stderr, "ovra-manager-sim: local status: %s\n", error.c_str());
        statusFailing_ = true;
    }
}

// Takes connections until accept4 has no more to give. The new clients are first polled in the
// next turn.
void ManagerServer::Accept() {
    for (;;) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        int one = 1;
        // Sends small replies at once instead of holding them back to be joined with later ones.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Client& c = clients_.emplace_back();
        c.fd = fd;
        c.number = nextClient_++;
        // the manager speaks first: non-zero accepts the client
        Reply(c, nullptr, Int32Bytes(options_.refuse ? 0 : 1));
        // Tries to send the greeting now; what does not fit stays queued, and Run then polls for
        // room.
        WriteTo(c);
    }
}

// Gives back the memory of an emptied buffer that has grown large. clear() keeps the capacity, so
// the swap with a new vector is what frees it. A buffer that still holds something is left alone.
template <typename T>
void ManagerServer::Release(std::vector<T>& buffer) {
    if (buffer.empty() && buffer.capacity() * sizeof(T) > kKeptCapacity) {
        released_ += buffer.capacity() * sizeof(T);
        std::vector<T>().swap(buffer);
    }
}

// Closes the connection and throws away whatever is queued either way. The Client stays in
// clients_, marked dead, so references and indexes hold until Run erases it; its buffers are empty
// afterwards, so callers must stop using pointers into them. An empty `why` means no message.
void ManagerServer::Drop(Client& client, const std::string& why) {
    if (!why.empty()) {
        std::fprintf(stderr, "ovra-manager-sim: client %d: %s; connection closed\n", client.number,
                     why.c_str());
    }
    if (client.fd >= 0) {
        close(client.fd);
    }
    client.fd = -1;
    client.dead = true;
    // Must come before the buffers are cleared, while Pending() still tells what is being
    // discarded.
    pendingTotal_ -= client.Pending();
    client.in.clear();
    client.out.clear();
    client.outAt = 0;
    client.order.clear();
    Release(client.in);
    Release(client.out);
    Release(client.order);
}

void ManagerServer::DropEveryClient() {
    int dropped = 0;
    for (Client& c : clients_) {
        if (!c.dead) {
            Drop(c, "");
            ++dropped;
        }
    }
    // the line comes after the connections are closed: a test that waits for it knows they are
    std::fprintf(stderr, "ovra-manager-sim: SIGUSR1: every connection closed (%d %s); listening\n",
                 dropped, dropped == 1 ? "client" : "clients");
}

// Reads until the socket is drained or enough input waits. An end of stream or a real error drops
// the client; running out of data just returns.
void ManagerServer::ReadFrom(Client& client) {
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = recv(client.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            // What a stalled client sends is read and thrown away, so its input does not grow
            // while it waits for an answer that will not come.
            if (!client.stalled) {
                client.in.insert(client.in.end(), buffer, buffer + n);
            }
            // A block that is not full means the socket has nothing more for now. Anything that
            // arrives later shows up in the next poll.
            if (static_cast<size_t>(n) < sizeof buffer || client.in.size() >= kClientInput) {
                break;
            }
            continue;
        }
        if (n == 0) {
            Drop(client, "");
            return;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Drop(client, "");
        }
        return;
    }
}

// Sends as much as the socket takes. When it is full, the rest stays at outAt for a later turn;
// when all is gone, the buffer is reset and a close asked for by a fault takes place. It may drop
// the client, so check `dead` before using it again.
void ManagerServer::WriteTo(Client& client) {
    while (client.Pending() > 0) {
        ssize_t n =
            send(client.fd, client.out.data() + client.outAt, client.Pending(), MSG_NOSIGNAL);
        if (n > 0) {
            client.outAt += static_cast<size_t>(n);
            pendingTotal_ -= static_cast<size_t>(n);
            // Each successful send counts as a sign of life for the unread checks.
            client.outputMoved = now_;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        Drop(client, "");
        return;
    }
    client.out.clear();
    client.outAt = 0;
    Release(client.out);
    if (client.closeAfterFlush) {
        Drop(client, "");
    }
}

// Notes whether the client has taken anything since the last turn and drops it after unreadTimeout
// seconds without movement.
void ManagerServer::CheckOutputMoves(Client& client) {
    if (client.Pending() == 0) {
        // -1 is no possible queue length, so the next reply's first look at the queue counts as
        // movement.
        client.queued = -1;
        return;
    }
    // what the socket still holds counts as ours: a reader slowly taking a big reply drains
    // the kernel's queue long before poll() says there is room to send more
    int queued = -1;
    // SIOCOUTQ gives the bytes in the socket's send queue that the other end has not acknowledged;
    // a changed figure restarts the wait.
    if (ioctl(client.fd, SIOCOUTQ, &queued) == 0 && queued != client.queued) {
        client.queued = queued;
        client.outputMoved = now_;
    }
    const double still = std::chrono::duration<double>(now_ - client.outputMoved).count();
    if (still >= options_.unreadTimeout) {
        char why[160];
        std::snprintf(why, sizeof why, "replies not read for %g s (%zu bytes waiting)",
                      options_.unreadTimeout, client.Pending());
        Drop(client, why);
    }
}

bool ManagerServer::NotReading(const Client& client) const {
    return client.Pending() > 0 && now_ - client.outputMoved >= kStillWhenNotReading;
}

// Enforces the limit on unread replies. Clients still taking their data are neither counted nor
// dropped, so a slow reader does not pay for a stuck one. With a limit of 128 MB and stuck clients
// holding 100 and 40, the first is dropped and the remaining 40 are within bounds.
void ManagerServer::DropBiggestNonReaders() {
    std::vector<Client*> unread;
    size_t total = 0;
    for (Client& c : clients_) {
        if (!c.dead && NotReading(c)) {
            unread.push_back(&c);
            total += c.Pending();
        }
    }
    if (total < options_.unreadLimit) {
        return;
    }
    // the most first; of two that hold as much, the one that has stood still longer
    std::sort(unread.begin(), unread.end(), [](const Client* a, const Client* b) {
        return a->Pending() != b->Pending() ? a->Pending() > b->Pending()
                                            : a->outputMoved < b->outputMoved;
    });
    for (Client* c : unread) {
        if (total < options_.unreadLimit) {
            break;
        }
        // Saved because Drop empties the client, after which Pending() is 0.
        const size_t held = c->Pending();
        char why[160];
        std::snprintf(why, sizeof why,
                      "replies not read (%zu bytes waiting, the most of %zu bytes unread in all)",
                      held, total);
        Drop(*c, why);
        total -= held;
    }
}

bool ManagerServer::RoomForReplies(const Client& client) const {
    // a reader asks only once it has taken every reply, so it always finds room
    return client.Pending() == 0 ||
           (client.Pending() < kClientReplies && pendingTotal_ < options_.unreadLimit);
}

// Handles the complete requests at the front of the client's input and leaves a partial one for
// later. `at` counts the bytes consumed, which are erased once at the end rather than request by
// request.
void ManagerServer::Parse(Client& client) {
    size_t at = 0;
    while (!client.dead && !client.stalled) {
        const size_t left = client.in.size() - at;
        const uint8_t* p = client.in.data() + at;
        // After a CHGO the input is a run of bare ids, not requests, until the announced number
        // has come. A count of 0 passes straight through and reorders with an empty list.
        if (client.chgoPending >= 0) {
            const size_t want = static_cast<size_t>(client.chgoPending) - client.order.size();
            // Takes whole ids only: of 10 bytes, two ids are used and the last 2 bytes wait for
            // the rest.
            const size_t take = std::min(want, left / 4);
            const size_t had = client.order.size();
            client.order.resize(had + take);
            if (take > 0) {
                std::memcpy(client.order.data() + had, p, 4 * take);
            }
            at += 4 * take;
            if (take < want) {
                break;
            }
            // A read-only client's ids are consumed all the same; left in the input, they would be
            // taken for request codes.
            if (client.readWrite) {
                farm_.Reorder(client.order);
            }
            client.chgoPending = -1;
            client.order.clear();
            Release(client.order);
            continue;
        }
        if (left < 4 || !RoomForReplies(client)) {
            break; // the rest waits for its replies to find room
        }
        const std::string code(reinterpret_cast<const char*>(p), 4);
        const int size = RequestSize(code);
        // Without a known size there is no telling where the next request begins, so the
        // connection cannot go on.
        if (size < 0) {
            std::string printable;
            for (char ch : code) {
                printable += (ch >= 32 && ch < 127) ? ch : '?';
            }
            Drop(client, "unknown request code '" + printable + "'");
            return;
        }
        if (left < static_cast<size_t>(size)) {
            break;
        }
        ++tcpRequests_;
        // The span points into client.in, so Handle must not change that buffer. It only queues
        // replies through Reply; sending waits until the loop is over, because WriteTo can drop
        // the client and clear its input.
        if (!Handle(client, std::span(p, static_cast<size_t>(size)))) {
            Drop(client, "malformed " + code + " request");
            return;
        }
        at += static_cast<size_t>(size);
    }
    if (!client.dead) {
        client.in.erase(client.in.begin(), client.in.begin() + static_cast<std::ptrdiff_t>(at));
        Release(client.in);
        if (client.Pending() > 0) {
            // Sends at once instead of waiting for the next poll to report room.
            WriteTo(client);
        }
    }
}

ManagerInfo ManagerServer::ManagerStatus() const {
    ManagerInfo info{};
    info.versionTimes100 = kManagerVersion;
    info.bootTime = ToSystemTime(bootTime_);
    info.system = machine_;
    info.servers = static_cast<int32_t>(farm_.Servers().size());
    info.jobs = static_cast<int32_t>(farm_.Jobs().size());
    info.jobsServiced = farm_.JobsServiced();
    info.tcpRequests = tcpRequests_;
    // the render servers' heartbeats: one datagram each every ten seconds
    info.udpRequests = static_cast<uint32_t>(static_cast<double>(farm_.Servers().size()) *
                                             (farm_.Now() - bootTime_) / 10.0);
    info.badUdpPackets = 0;
    return info;
}

// Answers one complete request; false means it could not be decoded, and Parse then drops the
// client. `request` holds at least the four bytes of the code.
bool ManagerServer::Handle(Client& client, std::span<const uint8_t> request) {
    const std::string code(reinterpret_cast<const char*>(request.data()), 4);
    const char* const c = code.c_str();
    if (!options_.requestLog.empty()) {
        std::ofstream(options_.requestLog, std::ios::app) << client.number << ' ' << code << '\n';
    }
    // The answer to a change: 1 when done, 0 when not. Its callers test readWrite first, so a
    // read-only client gets 0 and the farm is not touched.
    auto control = [&](bool done) { Reply(client, c, Int32Bytes(done ? 1 : 0)); };
    // Sends the part of a log the client does not hold yet: the length in bytes, then the text. A
    // negative number of lines held is taken as 0.
    auto logReply = [&](std::string_view log, int32_t held) {
        const size_t from = OffsetAfterLogReads(log, held < 0 ? 0 : held);
        std::vector<uint8_t> out = Int32Bytes(static_cast<int32_t>(log.size() - from));
        out.insert(out.end(), log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
        Reply(client, c, std::move(out));
    };

    if (code == "QMGR") {
        if (!DecodeQMGR(request)) {
            return false;
        }
        // Only one live client may make changes. The asking client is left out of the search, so a
        // writer that sends QMGR again keeps its right; once a writer is dropped, the next QMGR
        // from another client can take it over.
        bool otherWriter = std::any_of(clients_.begin(), clients_.end(), [&](const Client& o) {
            return &o != &client && !o.dead && o.readWrite;
        });
        client.readWrite = !options_.readOnly && !otherWriter;
        Reply(client, c, Int32Bytes(client.readWrite ? 0 : 1));
    } else if (code == "LIST") {
        if (!DecodeLIST(request)) {
            return false;
        }
        Reply(client, c, farm_.ListReply());
    } else if (code == "LJOB") {
        if (!DecodeLJOB(request)) {
            return false;
        }
        Reply(client, c, farm_.LjobReply());
    } else if (code == "GPRG") {
        const auto r = DecodeGPRG(request);
        if (!r) {
            return false;
        }
        Reply(client, c, RecordBytes(farm_.Progress(r->job)));
    } else if (code == "GSTA") {
        const auto r = DecodeGSTA(request);
        if (!r) {
            return false;
        }
        const auto stats = farm_.Stats(r->job);
        std::vector<uint8_t> out = Int32Bytes(static_cast<int32_t>(stats.size()));
        for (const auto& s : stats) {
            auto b = RecordBytes(s);
            out.insert(out.end(), b.begin(), b.end());
        }
        Reply(client, c, std::move(out));
    } else if (code == "GWKS") {
        const auto r = DecodeGWKS(request);
        if (!r) {
            return false;
        }
        WeekSchedule schedule{};
        // The result is not looked at: the reply has the same size whether or not the server is
        // known.
        farm_.Schedule(r->server, schedule);
        Reply(client, c, RecordBytes(schedule));
    } else if (code == "SWKS") {
        const auto r = DecodeSWKS(request);
        if (!r) {
            return false;
        }
        control(client.readWrite && farm_.SetSchedule(r->server, r->schedule));
    } else if (code == "GREG") {
        const auto r = DecodeGREG(request);
        if (!r) {
            return false;
        }
        Reply(client, c, RecordBytes(farm_.Machine(r->server)));
    } else if (code == "GMGR") {
        if (!DecodeGMGR(request)) {
            return false;
        }
        Reply(client, c, RecordBytes(ManagerStatus()));
    } else if (code == "GLOG") {
        const auto r = DecodeGLOG(request);
        if (!r) {
            return false;
        }
        logReply(farm_.JobLog(r->job), r->linesHeld);
        // Comes after the reply has copied the text, so the added lines appear in the next fetch
        // and not in this one.
        farm_.JobLogFetched(r->job);
    } else if (code == "MLOG") {
        const auto r = DecodeMLOG(request);
        if (!r) {
            return false;
        }
        logReply(farm_.ServerLog(r->server), r->linesHeld);
    } else if (code == "DELE") {
        const auto r = DecodeDELE(request);
        if (!r) {
            return false;
        }
        control(client.readWrite && farm_.DeleteJob(r->job));
    } else if (code == "DSRV") {
        const auto r = DecodeDSRV(request);
        if (!r) {
            return false;
        }
        control(client.readWrite && farm_.Unassign(r->job, r->server));
    } else if (code == "UPST") {
        const auto r = DecodeUPST(request);
        if (!r) {
            return false;
        }
        control(client.readWrite && farm_.SetJobState(r->job, r->state));
    } else if (code == "UPSV") {
        const auto r = DecodeUPSV(request);
        if (!r) {
            return false;
        }
        control(client.readWrite && farm_.Reactivate(r->job, r->server));
    } else if (code == "CHGO") {
        const auto r = DecodeCHGO(request);
        if (!r || r->count < 0 || r->count > kMaxOrderIds) {
            return false;
        }
        // The reply goes out before the ids have arrived. Setting chgoPending switches Parse over
        // to collecting them.
        Reply(client, c, Int32Bytes(client.readWrite ? 1 : 0));
        client.chgoPending = r->count;
    }
    return true;
}

// Queues a reply, changed first by the faults set for its code. The greeting passes a null code,
// so no fault applies to it. Nothing is sent here; the caller sees to that.
void ManagerServer::Reply(Client& client, const char* code, std::vector<uint8_t> bytes) {
    if (code != nullptr) {
        for (const Fault& f : options_.faults) {
            if (f.code != code) {
                continue;
            }
            switch (f.kind) {
            case Fault::Kind::CloseAfter:
                bytes.resize(std::min(bytes.size(), f.bytes));
                // WriteTo drops the connection once the queue has been sent.
                client.closeAfterFlush = true;
                break;
            case Fault::Kind::Stall:
                bytes.clear();
                client.stalled = true;
                break;
            case Fault::Kind::BadTag:
                // Skips the four-byte count and clears the first four bytes of the first record; a
                // reply without room for both stays as it is.
                if (bytes.size() >= 8) {
                    std::memset(bytes.data() + 4, 0, 4);
                }
                break;
            case Fault::Kind::BigCount:
                if (bytes.size() >= 4) {
                    int32_t count = 0;
                    std::memcpy(&count, bytes.data(), 4);
                    count += 5;
                    std::memcpy(bytes.data(), &count, 4);
                }
                // The client now waits for five records that do not come, and its later requests
                // go unanswered.
                client.stalled = true;
                break;
            }
        }
    }
    if (bytes.empty()) {
        return;
    }
    pendingTotal_ += bytes.size();
    if (client.Pending() == 0) {
        // Without this, an idle client's old time stamp would make a new reply look long unread at
        // once.
        client.outputMoved = now_; // the wait for this reply starts now
        client.out = std::move(bytes);
        client.outAt = 0;
    } else {
        // Cuts off the part already sent before appending, so the buffer does not keep growing for
        // a client that always has something waiting. pendingTotal_ is unaffected, as WriteTo has
        // already taken those bytes off.
        client.out.erase(client.out.begin(),
                         client.out.begin() + static_cast<std::ptrdiff_t>(client.outAt));
        client.outAt = 0;
        client.out.insert(client.out.end(), bytes.begin(), bytes.end());
    }
}

} // namespace sim
