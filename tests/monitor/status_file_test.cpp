// The local status file as the render server leaves it: whole, cut short, without the zero
// byte of its message; and the percentage rule over the amounts it holds.

#include "monitor/status_file.h"
#include "support/files.h"

#include <QTemporaryDir>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

void PrintTo(const LocalStatus& s, std::ostream* os) {
    *os << s.completed << "/" << s.total << " frame " << s.frame << " \"" << s.message << "\"";
}

namespace {

std::string RecordBytes(int32_t completed, int32_t total, int32_t frame, const std::string& text) {
    LocalStatusRecord r{};
    r.reserved0 = 77;
    r.completed = completed;
    r.total = total;
    r.frame = frame;
    r.reserved16 = 88;
    std::memcpy(r.message, text.data(), std::min(text.size(), sizeof r.message));
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

TEST(StatusFile, WholeCutShortAndUnterminated) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string path = folder + "/locstatx.$$$";
    EXPECT_EQ(ReadLocalStatus(folder), std::nullopt);
    EXPECT_EQ(ReadLocalStatus(""), std::nullopt);

    const std::string whole = RecordBytes(37, 100, 12, "Rendering frame 12");
    const std::string full(260, 'm');
    struct Case {
        std::string bytes;
        LocalStatus status;
    } cases[] = {
        {whole, {37, 100, 12, "Rendering frame 12"}},
        {whole + "trailing bytes the reader never looks at", {37, 100, 12, "Rendering frame 12"}},
        {"", {0, 0, 0, ""}},
        {whole.substr(0, 6), {37, 0, 0, ""}},               // cut inside the total
        {whole.substr(0, 30), {37, 100, 12, "Rendering "}}, // cut inside the message
        // no zero byte within the field: all 260 characters, nothing beyond
        {RecordBytes(1, 2, 3, full) + "beyond", {1, 2, 3, full}},
        {RecordBytes(1, 2, 3, full).substr(0, 279), {1, 2, 3, full.substr(0, 259)}},
    };
    for (const Case& c : cases) {
        WriteWholeFile(path, c.bytes);
        EXPECT_EQ(ReadLocalStatus(folder), c.status) << c.bytes.size() << " bytes";
    }
}

// A named pipe or a directory where the status file belongs is no status file; a link to a
// regular file is read through. A reader that waited on the pipe would block the test for good,
// so the alarm ends the process instead and the test fails.
TEST(StatusFile, OnlyARegularFileIsRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string path = folder + "/locstatx.$$$";
    const std::string record = RecordBytes(37, 100, 12, "Rendering frame 12");
    const std::string target = folder + "/real.$$$";
    WriteWholeFile(target, record);
    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        const char* what;
        std::function<bool()> make;
        bool read;
    } cases[] = {
        {"a named pipe", [&] { return mkfifo(path.c_str(), 0600) == 0; }, false},
        {"a directory", [&] { return mkdir(path.c_str(), 0700) == 0; }, false},
        {"a link to a named pipe", [&] { return symlink("pipe", path.c_str()) == 0; }, false},
        {"a link to nothing", [&] { return symlink("gone", path.c_str()) == 0; }, false},
        {"a link to a regular file", [&] { return symlink("real.$$$", path.c_str()) == 0; }, true},
    };
    alarm(10);
    for (const Case& c : cases) {
        std::filesystem::remove_all(path);
        ASSERT_TRUE(c.make()) << c.what;
        const std::optional<LocalStatus> status = ReadLocalStatus(folder);
        if (c.read) {
            EXPECT_EQ(status, (LocalStatus{37, 100, 12, "Rendering frame 12"})) << c.what;
        } else {
            EXPECT_EQ(status, std::nullopt) << c.what;
        }
    }
    alarm(0);
}

TEST(StatusFile, PercentageRule) {
    struct Case {
        int32_t completed, total;
        int64_t percent;
    } cases[] = {
        {0, 100, 0},
        {37, 100, 37},
        {2, 3, 66},    // truncated
        {-1, 3, -33},  // toward zero
        {37, 1, 3700}, // a total of 1 or less divides by 1
        {37, 0, 3700},
        {37, -5, 3700},
        {250, 100, 250}, // not clamped
        {INT_MAX, 1, int64_t{INT_MAX} * 100},
        {INT_MIN, 0, int64_t{INT_MIN} * 100},
        {INT_MAX, INT_MAX, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusPercentage(c.completed, c.total), c.percent)
            << c.completed << " of " << c.total;
    }
}

TEST(StatusFile, ProgramFolderIsBesideTheExecutable) {
    const std::string folder = ProgramStatusFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.substr(folder.size() - 8), "/Network");
    EXPECT_NE(folder.find("tests/monitor"), std::string::npos) << folder;
}

} // namespace
