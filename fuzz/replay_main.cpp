// A fuzz target as a plain program, for builds without libFuzzer (GCC's test build): every
// file of the folders and files named runs through the target once, and with --mutate SECONDS
// mutations of them run for that long as well. The mutations come from a fixed seed, so a
// run that fails fails again; the input that failed is written beside the program.
//
//   fuzz_x [--mutate SECONDS] [--seed N] CORPUS...

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define OVRA_HAVE_DEATH_CALLBACK 1
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

// Larger than any seed, small enough that every input runs fast.
constexpr size_t kMaxInput = 16384;

const Input* g_running = nullptr;
std::string g_crashPath;

void SaveRunningInput() {
    if (g_running == nullptr) {
        return;
    }
    if (std::FILE* f = std::fopen(g_crashPath.c_str(), "wb")) {
        if (!g_running->empty()) {
            std::fwrite(g_running->data(), 1, g_running->size(), f);
        }
        std::fclose(f);
        std::fprintf(stderr, "the failing input is in %s\n", g_crashPath.c_str());
    }
}

// A target's own checks trap, and the library's assertions abort.
void OnFatalSignal(int signal) {
    SaveRunningInput();
    std::raise(signal); // the handler was reset: the default action now
}

void Run(const Input& input) {
    g_running = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    g_running = nullptr;
}

Input ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Values that sit on the edges the decoders test: counts, tags, states, signs.
constexpr std::array<int32_t, 12> kEdges = {0,         1,         -1,      250,     256,   257,
                                            INT32_MAX, INT32_MIN, 1000000, 1000001, 65535, 0x7fff};

class Mutator {
  public:
    Mutator(uint64_t seed, const std::vector<Input>& corpus) : rng_(seed), corpus_(corpus) {}

    Input Next() {
        Input out = corpus_[Below(corpus_.size())];
        for (size_t n = 1 + Below(4); n > 0; --n) {
            Mutate(out);
        }
        if (out.size() > kMaxInput) {
            out.resize(kMaxInput);
        }
        return out;
    }

  private:
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng_() % n); }

    void Mutate(Input& in) {
        const size_t at = Below(in.size() + 1);
        switch (Below(8)) {
        case 0: // flip a bit
            if (!in.empty()) {
                in[Below(in.size())] ^= static_cast<uint8_t>(1u << Below(8));
            }
            break;
        case 1: // a random byte
            if (!in.empty()) {
                in[Below(in.size())] = static_cast<uint8_t>(rng_());
            }
            break;
        case 2: { // an edge value over four bytes
            const int32_t v = kEdges[Below(kEdges.size())];
            for (size_t i = 0; i < 4 && at + i < in.size(); ++i) {
                in[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
            }
            break;
        }
        case 3: // cut off the end
            in.resize(at);
            break;
        case 4: { // take out a stretch
            const size_t n = std::min(in.size() - at, Below(64) + 1);
            in.erase(in.begin() + static_cast<std::ptrdiff_t>(at),
                     in.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        case 5: { // put in random bytes
            Input more(1 + Below(16));
            for (uint8_t& b : more) {
                b = static_cast<uint8_t>(rng_());
            }
            in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
            break;
        }
        case 6: { // repeat a stretch
            const size_t n = std::min(in.size() - at, Below(300) + 1);
            const Input copy(in.begin() + static_cast<std::ptrdiff_t>(at),
                             in.begin() + static_cast<std::ptrdiff_t>(at + n));
            in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
            break;
        }
        default: { // another seed's tail after this one's head
            const Input& other = corpus_[Below(corpus_.size())];
            in.resize(at);
            const size_t from = Below(other.size() + 1);
            in.insert(in.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            break;
        }
        }
    }

    std::mt19937_64 rng_;
    const std::vector<Input>& corpus_;
};

} // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    uint64_t seed = 1;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--mutate" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            paths.emplace_back(arg);
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: %s [--mutate SECONDS] [--seed N] CORPUS...\n", argv[0]);
        return 2;
    }
    // before the target can change the working directory
    g_crashPath = std::filesystem::absolute(std::string(argv[0]) + ".failed").string();
#ifdef OVRA_HAVE_DEATH_CALLBACK
    __sanitizer_set_death_callback(SaveRunningInput);
#endif
    for (int signal : {SIGILL, SIGABRT}) {
        struct sigaction action {};
        action.sa_handler = OnFatalSignal;
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }

    std::vector<Input> corpus;
    for (const std::filesystem::path& path : paths) {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(path)) {
            for (const auto& e : std::filesystem::directory_iterator(path)) {
                if (e.is_regular_file()) {
                    files.push_back(e.path());
                }
            }
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(path);
        }
        for (const auto& file : files) {
            corpus.push_back(ReadFile(file));
        }
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "%s: no inputs\n", argv[0]);
        return 2;
    }
    for (const Input& input : corpus) {
        Run(input);
    }
    size_t mutated = 0;
    if (seconds > 0) {
        Mutator mutator(seed, corpus);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Run(mutator.Next());
            ++mutated;
        }
    }
    std::printf("%zu corpus inputs and %zu mutations ran\n", corpus.size(), mutated);
    return 0;
}
