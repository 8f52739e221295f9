#pragma once
// A folder of the process's own for the files a target writes, removed when the process ends.
// In memory where the system offers it: the settings writer syncs every file it replaces, and
// a disk would make that the cost of every input.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include <unistd.h>

// Replaces the file at `path` with `bytes`; false when it cannot be created.
inline bool WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

class ScratchDir {
  public:
    // `enter`: also make it the working directory, for code that writes relative names.
    explicit ScratchDir(bool enter) {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string name = std::string(base) + "/ovra-fuzz-XXXXXX";
        if (mkdtemp(name.data()) == nullptr || (enter && chdir(name.c_str()) != 0)) {
            std::perror("scratch folder");
            std::abort();
        }
        path_ = name;
        entered_ = enter;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (entered_) {
            std::filesystem::current_path("/", ec);
        }
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    bool entered_ = false;
};
