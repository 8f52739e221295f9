// The program's fixed formats under a user's locale that writes numbers and times otherwise.
// The test runs with LC_ALL=de_DE.UTF-8 (generated for the test run): "2,500" and no AM/PM
// until the application object puts LC_NUMERIC and LC_TIME back to "C".

#include "app/clock_status_bar.h"
#include "app/server_app.h"
#include "details/formatters.h"
#include "details/tab_fills.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <string>

namespace {

TEST(Locale, NumbersAndTheClockStayInTheCLocale) {
    // QApplication has taken the environment's locale: the formats change under it
    ASSERT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)).rfind("de_DE", 0), 0u)
        << "the de_DE.UTF-8 locale of the test run is missing";
    ASSERT_EQ(Format("%.3f", 2.5), "2,500");

    CServerApp app;
    EXPECT_EQ(Format("%.3f", 2.5), "2.500");
    SystemBlock machine{};
    bool found = false;
    for (const DetailRow& row : SystemRows(machine, 250)) {
        if (row.label == "Manager version") {
            EXPECT_EQ(row.value, "2.500");
            found = true;
        }
    }
    EXPECT_TRUE(found);
    std::tm t{};
    t.tm_year = 99;
    t.tm_hour = 21;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(ClockText(t, true), "09:05:07 PM");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
