// ovra-manager-sim: a network manager with a simulated farm behind it, for the demo, the
// end-to-end tests and the benchmarks.

#include "farm.h"
#include "manager_server.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The handlers do nothing but set these two; ManagerServer::Run reads them between polls and does
// the real work outside signal context.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_drops = 0; // SIGUSR1s received

void OnSignal(int) {
    g_stop = 1;
}

void OnDropSignal(int) {
    g_drops = g_drops + 1; // only this handler writes it, and it does not interrupt itself
}

// The defaults and limits in this text are plain words: the farm's defaults are set in main and
// the long-log limits in ParseLongLog, so a change there has to be made here too.
const char* const kHelp = R"(usage: ovra-manager-sim [options]

A network manager for the Ovra Queue Manager client, with a simulated render farm behind it.
The first line on standard output is the port it listens on.

  --listen ADDR      IPv4 or IPv6 address to listen on (default 127.0.0.1)
  --port N           TCP port (default 1710; 0 picks a free one)
  --scenario demo    a small, readable farm with a job and a server in every state
  --servers N        generate a farm of N servers (default 20)
  --jobs M           ... and M jobs (default 30)
  --seed S           seed of the generated farm (default 1)
  --speed F          farm seconds per real second (default 1; 0 freezes the farm)
  --read-only        answer every client's QMGR as read-only
  --unread-timeout S drop a client whose replies have waited S seconds (default 30) without
                     a byte of them being read, with one line on standard error
  --unread-limit MB  once the replies of clients that have stopped reading come to MB
                     megabytes together (default 128), drop the client holding the most of
                     them, with one line on standard error
  --refuse           greet every client with 0 (connection refused)
  --fault KIND       misbehave on purpose, for tests; may be given more than once:
                       close-after:CODE:N  send N bytes of each CODE reply, then close
                       stall:CODE          never answer CODE (nor anything after it)
                       bad-tag:CODE        first LIST/LJOB record carries tag 0
                       big-count:CODE      announce 5 records more than follow, then stall
  --local-status DIR keep the local render server's status file DIR/locstatx.$$$ (DIR made
                     when missing), rewritten once a second with the frame one of the
                     farm's working servers renders; removed when the simulator stops
  --long-log JOB:N[:M]
                     give JOB a log of N generated lines (at most 10,000,000) in place of
                     its own, and M lines more (at most 1,000,000; default 0) after each
                     GLOG of it; may be given once per job
  --describe FILE    write the farm as it starts to FILE, one line per server and job
  --request-log FILE append every request handled to FILE, one line each: the client's
                     number and the request's code (for tests)
  --help             this text

SIGUSR1 closes every client's connection at once, for tests of reconnecting: one line on
standard error says so, and the simulator goes on listening. SIGINT and SIGTERM stop it.
)";

// Accepts text only when the whole of it is a decimal number from low to high: "12x" fails on the
// trailing x, and an empty string fails because end stays at text. errno is cleared first, since
// strtoll sets it on overflow but never resets it. `out` is written even on failure, so use it
// only after true.
bool Number(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && out >= low && out <= high;
}

// One --long-log option, kept until the farm exists: the options are read first, and only the
// finished farm can say whether it has the job.
struct LongLog {
    std::string job;
    long long lines = 0;
    long long growth = 0;
};

// JOB:N[:M]. Job names hold no colon: the client makes file names of them.
bool ParseLongLog(const std::string& text, LongLog& out) {
    // A colon in first place would mean an empty job name.
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string::npos) {
        return false;
    }
    out.job = text.substr(0, colon);
    const std::string counts = text.substr(colon + 1);
    const size_t second = counts.find(':');
    out.growth = 0;
    // For "shot:500:20" the counts are "500:20" and the second colon is at 3, giving 500 lines and
    // a growth of 20. For "shot:500" there is no second colon, so substr takes the whole rest and
    // growth stays 0.
    return Number(counts.substr(0, second).c_str(), 0, 10'000'000, out.lines) &&
           (second == std::string::npos ||
            Number(counts.substr(second + 1).c_str(), 0, 1'000'000, out.growth));
}

// A job's line holds its state and name, then an id:state pair for each server listed for it. The
// states are stored by server index, so position s in a job belongs to position s in Servers().
void Describe(const sim::Farm& farm, const std::string& path) {
    std::ofstream out(path);
    for (const auto& s : farm.Servers()) {
        out << "server " << s.record.id << ' ' << FieldText(s.record.name) << '\n';
    }
    for (const auto& j : farm.Jobs()) {
        out << "job " << j.record.state << ' ' << FieldText(j.record.name);
        for (size_t s = 0; s < j.states.size(); ++s) {
            if (j.states[s] != sim::kNotListed) {
                out << ' ' << farm.Servers()[s].record.id << ':' << j.states[s];
            }
        }
        out << '\n';
    }
}

} // namespace

// Reads the options, builds the farm, applies the long logs, describes the farm, then listens and
// runs. Returns 2 for a bad command line, 1 when it cannot listen, and 0 after --help or once Run
// returns.
int main(int argc, char** argv) {
    sim::ServerOptions options;
    long long servers = 20, jobs = 30, seed = 1;
    bool demo = false;
    std::string describe;
    std::vector<LongLog> longLogs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so call it once per option. In the
        // conditions below it stands after the name test, so that an option that does not match
        // consumes nothing.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "ovra-manager-sim: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // Scratch for the numeric options. When Number refuses a value, the condition is false and
        // the chain runs on to the last branch, which reports the option as bad.
        long long n = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--listen") {
            options.listen = value();
        } else if (arg == "--port" && Number(value(), 0, 65535, n)) {
            options.port = static_cast<uint16_t>(n);
        } else if (arg == "--servers" && Number(value(), 0, 100000, n)) {
            servers = n;
        } else if (arg == "--jobs" && Number(value(), 0, 100000, n)) {
            jobs = n;
        } else if (arg == "--seed" && Number(value(), 0, 0xFFFFFFFFll, n)) {
            // The range checked above makes the later cast to uint32_t lossless.
            seed = n;
        } else if (arg == "--speed") {
            char* end = nullptr;
            const char* text = value();
            options.speed = std::strtod(text, &end);
            // Trailing text is refused, and 0 is allowed: it makes the farm's clock stand still.
            // At 60, a minute of real time is an hour on the farm.
            if (end == text || *end != '\0' || options.speed < 0) {
                std::fprintf(stderr, "ovra-manager-sim: bad --speed %s\n", text);
                return 2;
            }
        } else if (arg == "--unread-timeout") {
            char* end = nullptr;
            const char* text = value();
            options.unreadTimeout = std::strtod(text, &end);
            // Written as "not greater than" so that "nan", which strtod accepts, is refused along
            // with 0 and negative values.
            if (end == text || *end != '\0' || !(options.unreadTimeout > 0)) {
                std::fprintf(stderr, "ovra-manager-sim: bad --unread-timeout %s\n", text);
                return 2;
            }
        } else if (arg == "--unread-limit" && Number(value(), 1, 1 << 20, n)) {
            // Megabytes to bytes: 128 becomes 134217728.
            options.unreadLimit = static_cast<size_t>(n) << 20;
        } else if (arg == "--scenario") {
            const std::string name = value();
            if (name != "demo") {
                std::fprintf(stderr, "ovra-manager-sim: unknown scenario %s\n", name.c_str());
                return 2;
            }
            demo = true;
        } else if (arg == "--read-only") {
            options.readOnly = true;
        } else if (arg == "--refuse") {
            options.refuse = true;
        } else if (arg == "--fault") {
            sim::Fault fault;
            const char* text = value();
            if (!sim::ParseFault(text, fault)) {
                std::fprintf(stderr, "ovra-manager-sim: bad --fault %s\n", text);
                return 2;
            }
            // Kept in the order given; faults naming the same code are applied to its reply one
            // after another.
            options.faults.push_back(fault);
        } else if (arg == "--long-log") {
            LongLog longLog;
            const char* text = value();
            if (!ParseLongLog(text, longLog)) {
                std::fprintf(stderr, "ovra-manager-sim: bad --long-log %s (JOB:N[:M])\n", text);
                return 2;
            }
            longLogs.push_back(longLog);
        } else if (arg == "--local-status") {
            options.localStatus = value();
        } else if (arg == "--request-log") {
            options.requestLog = value();
        } else if (arg == "--describe") {
            describe = value();
        } else {
            std::fprintf(stderr, "ovra-manager-sim: bad option %s (see --help)\n", arg.c_str());
            return 2;
        }
    }

    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // With the demo scenario the server, job and seed options have no effect.
    sim::Farm farm = demo ? sim::Farm::Demo(now)
                          : sim::Farm::Generate(static_cast<int>(servers), static_cast<int>(jobs),
                                                static_cast<uint32_t>(seed), now);
    for (const LongLog& l : longLogs) {
        // A misspelt job name stops the program here, before any client can connect.
        if (!farm.SetLongLog(l.job, l.lines, l.growth)) {
            std::fprintf(stderr, "ovra-manager-sim: --long-log: no job %s in this farm\n",
                         l.job.c_str());
            return 2;
        }
    }
    // Done before the farm is moved into the server, and before the port is printed: whoever waits
    // for the port finds the description already written.
    if (!describe.empty()) {
        Describe(farm, describe);
    }

    // Without this, writing to a pipe whose reader has gone would end the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // before the port is printed: whoever knows the port may already send it
    std::signal(SIGUSR1, OnDropSignal);

    // The server owns the farm from here on; the local one is moved from and must not be used
    // again.
    sim::ManagerServer server(std::move(farm), options);
    std::string error;
    if (!server.Listen(error)) {
        std::fprintf(stderr, "ovra-manager-sim: %s\n", error.c_str());
        return 1;
    }
    // Printed only after Listen succeeded, so a connection made on seeing it is queued by the
    // kernel even before Run starts. With --port 0 this is the port the system picked.
    std::printf("%u\n", static_cast<unsigned>(server.Port()));
    // Standard output into a pipe is buffered in full, and Run does not return until the end:
    // without the flush a waiting parent would never see the port.
    std::fflush(stdout);
    // SIGINT and SIGTERM make this return instead of killing the process, so the server's
    // destructor runs and the local status file is removed.
    server.Run(g_stop, g_drops);
    return 0;
}
