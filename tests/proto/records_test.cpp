// Bounded reading of the text the manager puts in its records.

#include "proto/records.h"
#include "support/farm_bytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FieldText, StopsAtNulOrAtTheEndOfTheField) {
    char field[8];
    std::memcpy(field, "abc\0defg", 8);
    EXPECT_EQ(FieldText(field), "abc");
    std::memcpy(field, "abcdefgh", 8); // no NUL at all
    EXPECT_EQ(FieldText(field), "abcdefgh");
    SetFieldText(field, "a much longer text");
    EXPECT_EQ(FieldText(field), "a much ");
    EXPECT_EQ(field[7], '\0');
}

// Writes a text area: the submitter at `submitterAt`, outputs from `outputsAt`.
struct AreaWriter {
    JobRecord job = MakeJob("j", 0);
    size_t at = 0;
    AreaWriter& Put(const char* text, size_t where) {
        std::memcpy(job.textArea + where, text, std::strlen(text) + 1);
        return *this;
    }
    AreaWriter& Output(size_t where, const char* name, float gamma) {
        size_t n = std::strlen(name);
        std::memcpy(job.textArea + where, name, n + 1);
        job.textArea[where + n + 1] = 'x'; // the byte that is not interpreted
        std::memcpy(job.textArea + where + n + 2, &gamma, sizeof gamma);
        return *this;
    }
};

TEST(JobSubmitter, ReadsOnlyInsideTheTextArea) {
    struct Case {
        int32_t offset;
        const char* expected;
    } cases[] = {
        {0, "alice"}, {10, "bob"}, {-1, ""}, {1024, ""}, {1 << 30, ""}, {1020, "tail"},
    };
    AreaWriter w;
    w.Put("alice", 0).Put("bob", 10);
    std::memcpy(w.job.textArea + 1020, "tail", 4); // runs to the end without a NUL
    for (const Case& c : cases) {
        w.job.submitterOffset = c.offset;
        EXPECT_EQ(JobSubmitter(w.job), c.expected) << c.offset;
    }
}

TEST(JobOutputs, ReadsEntriesUntilTheEmptyName) {
    AreaWriter w;
    w.Output(100, "beauty.tga", 2.2f).Output(100 + 11 + 5, "alpha.tga", 0.0f);
    w.job.outputsOffset = 100;
    auto outputs = JobOutputs(w.job);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].name, "beauty.tga");
    EXPECT_FLOAT_EQ(outputs[0].gamma, 2.2f);
    EXPECT_EQ(outputs[1].name, "alpha.tga");
    EXPECT_EQ(outputs[1].gamma, 0.0f);

    w.job.outputsOffset = 0; // first name empty: no entries
    EXPECT_TRUE(JobOutputs(w.job).empty());
    w.job.outputsOffset = -4;
    EXPECT_TRUE(JobOutputs(w.job).empty());
}

TEST(JobOutputs, AnEntryRunningPastTheAreaEndsTheList) {
    AreaWriter w;
    // Name fits, but its gamma would lie beyond byte 1023.
    w.Output(900, "ok.tga", 1.0f);
    std::memcpy(w.job.textArea + 1015, "cut.tga", 8); // NUL at 1022, gamma would need 1024..1027
    w.job.outputsOffset = 900;
    std::memcpy(w.job.textArea + 900 + 7 + 5, "\0", 1);
    auto outputs = JobOutputs(w.job);
    ASSERT_EQ(outputs.size(), 1u);
    w.job.outputsOffset = 1015;
    EXPECT_TRUE(JobOutputs(w.job).empty());
    std::memset(w.job.textArea + 1000, 'z', 24); // a name with no NUL before the end
    w.job.outputsOffset = 1000;
    EXPECT_TRUE(JobOutputs(w.job).empty());
}

TEST(StateTexts, CoverEveryCode) {
    EXPECT_STREQ(JobStateText(256), "Complete");
    EXPECT_STREQ(JobStateText(257), "Active");
    EXPECT_STREQ(JobStateText(258), "Inactive");
    EXPECT_STREQ(JobStateText(0), "Unknown State");
    EXPECT_STREQ(AssignmentStateText(10), "Assigned and idle for the moment");
    EXPECT_STREQ(AssignmentStateText(15), "Assigned but active with another job");
    EXPECT_STREQ(AssignmentStateText(16), "Excluded from Job");
    EXPECT_STREQ(AssignmentStateText(17), "Failed connection");
    EXPECT_STREQ(AssignmentStateText(18), "");
}

} // namespace
