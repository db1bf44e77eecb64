// The DATE values of `vorpa-cli history --since/--until`.

#include <gtest/gtest.h>

#include "cli/HistoryCommand.h"

namespace vorpa::cli {
namespace {

constexpr std::int64_t kMsPerMinute = 60 * 1000;

TEST(HistoryDate, RefusesAnythingButDigitsInEachField) {
    const char* const refused[] = {
        "",
        "2024-01-3",
        "2024-1-31",
        "+024-01-31",  // a sign is not a digit
        "-024-01-31",
        "2024-+1-31",
        "2024--1-31",
        "2024-01-+1",
        "2024-01-31 -1:05",
        "2024-01-31 13:+5",
        "2024-01-31 13:05:-9",
        " 024-01-31",
        "2024-01- 1",
        "2024-0x-31",
        "2024-01-31x",
        "2024-01-31 13:05x",
        "2024-13-01",
        "2024-02-30",
        "2024-01-31 24:00",
    };
    for (const char* text : refused) {
        EXPECT_FALSE(parseHistoryDate(text, false)) << '"' << text << '"';
    }
}

TEST(HistoryDate, ReadsTheDayAndTheTimeOfDay) {
    const auto midnight = parseHistoryDate("2024-01-31", false);
    ASSERT_TRUE(midnight);
    const auto afternoon = parseHistoryDate("2024-01-31 13:05", false);
    const auto withT = parseHistoryDate("2024-01-31T13:05:09", false);
    ASSERT_TRUE(afternoon);
    ASSERT_TRUE(withT);
    EXPECT_EQ(*afternoon - *midnight, (13 * 60 + 5) * kMsPerMinute);
    EXPECT_EQ(*withT - *afternoon, 9000);
    // The end of a day is the next one's midnight, across the month.
    EXPECT_EQ(parseHistoryDate("2024-01-31", true), parseHistoryDate("2024-02-01", false));
}

}  // namespace
}  // namespace vorpa::cli
