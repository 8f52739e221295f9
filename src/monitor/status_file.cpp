#include "status_file.h"

#include "proto/records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

LocalStatus DecodeLocalStatus(std::span<const uint8_t> bytes) {
    LocalStatusRecord record{};
    if (!bytes.empty()) {
        std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    }
    LocalStatus status;
    status.completed = record.completed;
    status.total = record.total;
    status.frame = record.frame;
    status.message = FieldText(record.message);
    return status;
}

std::optional<LocalStatus> ReadLocalStatus(const std::string& folder) {
    if (folder.empty()) {
        return std::nullopt; // not the file system's root
    }
    const std::string path = folder + "/" + kLocalStatusFileName;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        return std::nullopt;
    }
    uint8_t bytes[sizeof(LocalStatusRecord)];
    const size_t n = std::fread(bytes, 1, sizeof bytes, file.get());
    return DecodeLocalStatus(std::span<const uint8_t>(bytes, n));
}

int64_t StatusPercentage(int32_t completed, int32_t total) {
    const double d = total <= 1 ? 1.0 : static_cast<double>(total);
    // at most 2^31 * 100 in magnitude: exact in a double and well inside 64 bits
    return static_cast<int64_t>(static_cast<double>(completed) * 100.0 / d);
}

std::string ProgramStatusFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        return {};
    }
    return (exe.parent_path() / "Network").string();
}
