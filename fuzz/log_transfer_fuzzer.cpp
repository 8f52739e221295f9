// The input is a job name and a server id as the queue would carry them, then what the manager
// answers the log tabs with: a GLOG reply, a second GLOG reply (sent with the lines the cache
// now holds), an MLOG reply, and the int32 answer to deleting the job. Each log is read back
// from its cache file line by line as the log tabs show it. A first transfer cut short must
// leave its file ending at a complete line; afterwards no cache file may lie outside the
// working directory, and once the cache is deleted none may be left at all.

#include "details/log_grammar.h"
#include "fuzz_input.h"
#include "proto/log_lines.h"
#include "scratch_dir.h"
#include "session_under_test.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const ScratchDir& Scratch() {
    static const ScratchDir dir(true);
    return dir;
}

void CheckInsideScratch(const std::string& path) {
    if (path.empty()) {
        return;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(fs::absolute(path), ec);
    const std::string root = fs::canonical(Scratch().Path(), ec).string() + "/";
    if (full.string().compare(0, root.size(), root) != 0) {
        __builtin_trap(); // a name from the manager reached outside the cache
    }
}

// A first transfer that did not bring all its text leaves no file, or one that ends at a
// complete line: a line cut short would be counted as held and its rest never sent.
void CheckCutToCompleteLines(const std::string& path) {
    if (path.empty() || !std::filesystem::is_regular_file(path)) {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LogReadCounter counter;
    counter.Feed(text);
    if (text.empty() || counter.PendingBytes() != 0) {
        __builtin_trap();
    }
}

void Show(const std::string& path, bool (*row)(std::string_view, DetailRow&)) {
    CheckInsideScratch(path);
    DetailRow parsed;
    ReadLogLines(path, [&](std::string_view line) { row(line, parsed); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scratch();
    FuzzInput in(data, size);
    const std::string job(in.Text(kNameLength - 1));
    const auto server = in.Value<uint32_t>();
    {
        SessionUnderTest s;
        if (s.ConnectForQuery(in.Rest())) {
            std::string path;
            for (int fetch = 0; fetch < 2 && s.session.SessionExists(); ++fetch) {
                const int complete = s.session.FetchJobLog(job, path);
                if (fetch == 0 && complete == 0) {
                    CheckCutToCompleteLines(path);
                }
                Show(path, JobLogRowInto);
            }
            if (s.session.SessionExists()) {
                s.session.FetchServerLog(server, path);
                Show(path, ServerLogRowInto);
            }
            if (s.session.SessionExists()) {
                s.session.DeleteJob(job);
            }
        }
        s.session.DeleteCachedLogs();
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(Scratch().Path())) {
        if (!e.is_directory()) {
            __builtin_trap(); // a cache file outlived the cache
        }
    }
    return 0;
}
