// How the settings file is replaced on disk: through links, keeping its mode, leaving a
// read-only file alone, never half-written, with no temporary file left behind.

#include "platform/profile.h"
#include "support/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test writes s.ini into a temporary directory of its own, changes it through
// WritePrivateProfileString and then looks at three things: the return value, the text read back,
// and what else is on disk. Mode and Names supply the permission bits and the directory listing
// for that. gtest builds a new fixture for each test, so no file carries over from one to the
// next.
class ProfileFile : public ::testing::Test {
  protected:
    // Declared ahead of path, whose initializer reads it: members are initialized in the order of
    // declaration.
    QTemporaryDir dir;
    std::string path = dir.path().toStdString() + "/s.ini";
    // stat follows links, so a link gives its target's mode. The mask drops the file type and
    // keeps the permission, setuid, setgid and sticky bits. If stat fails, the zeroed struct makes
    // the result 0.
    static mode_t Mode(const std::string& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    // Directory order is unspecified, hence the sort before comparing with a fixed list.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path().toStdString())) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ProfileFile, KeepsItsModeAndWritesThroughALink) {
    WriteWholeFile(path, "[A]\nk=1\n");
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", path));
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(ReadWholeFile(path), "[A]\nk=2\n");

    const std::string link = dir.path().toStdString() + "/link.ini";
    // The relative target is resolved from the link's own directory, so it means the s.ini beside
    // it.
    ASSERT_EQ(symlink("s.ini", link.c_str()), 0);
    // The file holds "A" and "k"; asking for "a" and "K" also checks that case is ignored.
    EXPECT_EQ(GetPrivateProfileString("a", "K", "", 10, link), "2");
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "3", link));
    // Renaming a new file onto the link's path would leave a regular file here and the old text in
    // s.ini.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(path), "[A]\nk=3\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.ini", "s.ini"}));
}

TEST_F(ProfileFile, AReadOnlyFileIsLeftAlone) {
    WriteWholeFile(path, "[A]\nk=1\n");
    chmod(path.c_str(), 0444); // even root leaves it: the owner may not write
    // A rename needs write permission on the directory only, so the refusal has to come from a
    // look at the file itself.
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", path));
    EXPECT_EQ(ReadWholeFile(path), "[A]\nk=1\n");
    EXPECT_EQ(Mode(path), 0444u);
}

TEST_F(ProfileFile, AFullDiskKeepsTheOldFileAndNoTemporary) {
    WriteWholeFile(path, "[A]\nk=1\n");
    {
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.Set());
        // The old file is 8 bytes and fits the limit of 64; the 200-character value cannot.
        EXPECT_FALSE(WritePrivateProfileString("A", "long", std::string(200, 'x'), path));
    }
    EXPECT_EQ(ReadWholeFile(path), "[A]\nk=1\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"s.ini"}));
}

TEST_F(ProfileFile, ATemporaryLeftByACrashGoesAtTheNextSave) {
    const std::string stale = path + ".tmp-a1b2c3";
    const std::string fresh = path + ".tmp-d4e5f6"; // another instance saving right now
    const std::string other = path + ".tmp-notours";
    for (const std::string& p : {stale, fresh, other}) {
        WriteWholeFile(p, "half");
    }
    // Both names have the same shape, so age alone tells stale from fresh.
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "1", path));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other));
}

} // namespace
