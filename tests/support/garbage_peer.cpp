/*
 * Runs a small TCP server on the loopback address, on a thread of its own, that serves one
 * connection at a time. For each connection Run sends a greeting, then reads a four-byte code and
 * the rest of that request and sends one reply, until the client goes, the code is unknown or the
 * destructor sets the stop flag. Server ids handed out in a LIST reply are remembered and reused
 * in later LJOB and GSTA replies, so some random records refer to servers the client knows. After
 * construction the random generator belongs to the thread alone.
 */
#include "garbage_peer.h"

#include "proto/query_records.h"
#include "proto/records.h"
#include "proto/requests.h"

#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Returns true only once all n bytes are in, however many pieces they come in; n of 0 succeeds at
// once, as for a request that is just its code. The 20 ms poll keeps the thread from blocking in
// recv, so it sees the stop flag soon after the client falls silent.
bool ReadAll(int fd, uint8_t* p, size_t n, const std::atomic<bool>& stop) {
    while (n > 0) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 20) <= 0) {
            if (stop) {
                return false;
            }
            continue;
        }
        ssize_t r = recv(fd, p, n, 0);
        if (r <= 0) {
            return false;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

void Put32(std::vector<uint8_t>& out, int32_t v) {
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), b, b + 4);
}

} // namespace

// Port 0 in the zeroed address lets the kernel pick a free port, which getsockname reads back. The
// thread starts last, when the socket is listening and port_ is set, so a client may connect as
// soon as the constructor returns.
GarbagePeer::GarbagePeer(uint32_t seed) : rng_(seed) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listenFd_, 4);
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
}

// The join has to come before the close, because Run polls and accepts on listenFd_ until it ends.
GarbagePeer::~GarbagePeer() {
    stop_ = true;
    thread_.join();
    close(listenFd_);
}

void GarbagePeer::Run() {
    auto bytes = [this](size_t n) {
        std::vector<uint8_t> out(n);
        for (auto& b : out) {
            // now and then a NUL or a line end, so texts have ends and logs have lines
            const uint32_t r = static_cast<uint32_t>(rng_());
            // The test for 11 comes first, so r = 143, a multiple of both, gives a NUL; 26 gives a
            // line end, and 0x1234, a multiple of neither, gives 0x12.
            b = (r % 11 == 0) ? 0 : (r % 13 == 0) ? '\n' : static_cast<uint8_t>(r >> 8);
        }
        return out;
    };
    // Lives outside the accept loop, so the ids of the last LIST still serve after a client
    // reconnects.
    std::vector<uint32_t> ids;
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) {
            continue;
        }
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::vector<uint8_t> out;
        Put32(out, 1);
        send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        for (;;) {
            uint8_t request[512];
            if (!ReadAll(fd, request, 4, stop_)) {
                break;
            }
            const std::string code(reinterpret_cast<char*>(request), 4);
            const int size = RequestSize(code);
            // The size counts the four bytes of the code already read, so size - 4 remain. With a
            // negative size there is no telling where the next request starts, so the connection
            // ends.
            if (size < 0 || !ReadAll(fd, request + 4, static_cast<size_t>(size - 4), stop_)) {
                break;
            }
            out.clear();
            auto records = [&](size_t recordSize, int count, auto&& fix) {
                Put32(out, count);
                for (int i = 0; i < count; ++i) {
                    std::vector<uint8_t> r = bytes(recordSize);
                    fix(r);
                    out.insert(out.end(), r.begin(), r.end());
                }
            };
            if (code == "QMGR") {
                Put32(out, static_cast<int32_t>(rng_() % 2));
            } else if (code == "LIST") {
                ids.clear();
                records(sizeof(ServerRecord), static_cast<int>(rng_() % 4),
                        [&](std::vector<uint8_t>& r) {
                            std::memcpy(r.data(), &kProtocolVersion, 4);
                            uint32_t id;
                            // Reads back the random id at offset 264 of the server record. Both
                            // this offset and 288 in the job record below must follow any change
                            // of the record layouts.
                            std::memcpy(&id, r.data() + 264, 4);
                            ids.push_back(id);
                        });
            } else if (code == "LJOB") {
                const int jobs = static_cast<int>(rng_() % 4);
                Put32(out, jobs);
                for (int j = 0; j < jobs; ++j) {
                    std::vector<uint8_t> r = bytes(sizeof(JobRecord));
                    std::memcpy(r.data(), &kProtocolVersion, 4);
                    const int32_t entries = static_cast<int32_t>(rng_() % 4);
                    // Overwrites the random bytes with the real number of entries, since the
                    // client relies on it to find where the next job begins.
                    std::memcpy(r.data() + 288, &entries, 4);
                    out.insert(out.end(), r.begin(), r.end());
                    for (int e = 0; e < entries; ++e) {
                        std::vector<uint8_t> entry = bytes(sizeof(JobServerEntry));
                        // About half the entries name a listed server and the others keep a random
                        // id, so both known and unknown servers turn up. The check for empty must
                        // come first, or the modulo would divide by zero.
                        if (!ids.empty() && rng_() % 2 == 0) {
                            std::memcpy(entry.data(), &ids[rng_() % ids.size()], 4);
                        }
                        out.insert(out.end(), entry.begin(), entry.end());
                    }
                }
            } else if (code == "GPRG") {
                out = bytes(sizeof(JobProgress));
            } else if (code == "GSTA") {
                records(sizeof(ServerJobStats), static_cast<int>(rng_() % 3),
                        [&](std::vector<uint8_t>& r) {
                            if (!ids.empty()) {
                                std::memcpy(r.data(), &ids[rng_() % ids.size()], 4);
                            }
                        });
            } else if (code == "GWKS") {
                out = bytes(sizeof(WeekSchedule));
            } else if (code == "GREG") {
                out = bytes(sizeof(ServerSystemInfo));
            } else if (code == "GMGR") {
                out = bytes(sizeof(ManagerInfo));
            } else if (code == "GLOG" || code == "MLOG") {
                // The length sent is that of the text, 0 to 2999 bytes, so an empty log occurs
                // too.
                const std::vector<uint8_t> text = bytes(rng_() % 3000);
                Put32(out, static_cast<int32_t>(text.size()));
                out.insert(out.end(), text.begin(), text.end());
            } else {
                Put32(out, static_cast<int32_t>(rng_()));
            }
            // MSG_NOSIGNAL keeps a client that has already hung up from killing the test process
            // with SIGPIPE; the next ReadAll then notices the closed connection.
            send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        }
        close(fd);
    }
}
