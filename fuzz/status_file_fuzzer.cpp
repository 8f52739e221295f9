// The input is the local render server's status file, cut short or not. It is read as the
// activity monitor reads it once a second, from the file and from the bytes alike, and its
// percentage computed.

#include "monitor/status_file.h"
#include "scratch_dir.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchDir dir(false);
    static const std::string folder = [] {
        std::filesystem::create_directory(dir.File("Network"));
        return dir.File("Network");
    }();
    if (!WriteFile(folder + "/" + kLocalStatusFileName, {data, size})) {
        return 0;
    }
    const LocalStatus decoded = DecodeLocalStatus({data, size});
    const std::optional<LocalStatus> read = ReadLocalStatus(folder);
    if (!read || !(*read == decoded) ||
        decoded.message.size() > sizeof(LocalStatusRecord::message)) {
        __builtin_trap();
    }
    StatusPercentage(decoded.completed, decoded.total);
    return 0;
}
