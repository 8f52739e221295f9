// What ovra-cli writes of the manager's 8-bit texts, and how it reads its own command line.

#include "cli/cli_text.h"
#include "cli/command_line.h"
#include "cli/command_table.h"
#include "cli/json_writer.h"
#include "platform/display_text.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The same rule as the tree's: a name reads the same in the window and in a JSON listing.
TEST(CliText, NamesReadAsTheTreeShowsThem) {
    const std::string cases[] = {
        "Logo_Spin",
        "caf\xc3\xa9",          // UTF-8
        "caf\xe9",              // Latin-1
        "\xc0\xaf",             // an overlong slash
        "\xed\xa0\x80",         // a UTF-16 surrogate
        "\xef\xbf\xbd",         // U+FFFD itself: the tree takes it as Latin-1
        "\xf4\x90\x80\x80",     // above U+10FFFF
        "end\xe2\x82",          // cut short
        "\xf0\x9f\x8e\xac reel" // four bytes
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(HexBytes(bytes));
        EXPECT_EQ(DisplayText(bytes), NameToDisplay(bytes).toStdString());
        EXPECT_EQ(DisplaysAsItself(bytes), DisplayText(bytes) == bytes);
    }
}

TEST(CliText, JsonKeepsTheBytesOfANameTheRuleChanges) {
    JsonWriter json;
    json.BeginObject()
        .Name("name", "caf\xe9")
        .Field("submitter", "Zo\xc3\xab")
        .Field("value", std::string("tab\there \"q\" \\ \x01"))
        .Field("none", std::optional<int64_t>{})
        .EndObject();
    const std::string text = json.Take();
    ASSERT_EQ(text.back(), '\n');
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    EXPECT_EQ(o["name"].toString(), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(o["nameBytes"].toString(), "636166e9");
    EXPECT_EQ(o["submitter"].toString(), QString::fromUtf8("Zo\xc3\xab"));
    EXPECT_FALSE(o.contains("submitterBytes")); // UTF-8 is its own text
    EXPECT_EQ(o["value"].toString().toStdString(), std::string("tab\there \"q\" \\ \x01"));
    EXPECT_TRUE(o["none"].isNull());
}

TEST(CliCommandLine, OptionsStandAnywhereAndDashesEndThem) {
    cli::CommandLine line;
    ASSERT_FALSE(line.Parse({"report", "--json", "-o", "out.txt", "--timeout=2.5", "--", "-x"},
                            cli::CommandOptionsOf)
                     .Failed());
    EXPECT_EQ(line.Command(), "report");
    EXPECT_TRUE(line.Has("json"));
    EXPECT_EQ(line.Value("output"), "out.txt");
    EXPECT_EQ(line.Value("timeout"), "2.5");
    EXPECT_EQ(line.Arguments(), std::vector<std::string>{"-x"}); // a job named -x

    cli::CommandLine attached;
    ASSERT_FALSE(attached.Parse({"report", "J", "-oout.txt"}, cli::CommandOptionsOf).Failed());
    EXPECT_EQ(attached.Value("output"), "out.txt");

    // another command's option is no option here
    cli::CommandLine wrong;
    EXPECT_EQ(wrong.Parse({"jobs", "--follow"}, cli::CommandOptionsOf).status, cli::kUsage);
    cli::CommandLine missing;
    EXPECT_EQ(missing.Parse({"log", "J", "--server"}, cli::CommandOptionsOf).status, cli::kUsage);
}

} // namespace
