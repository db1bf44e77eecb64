// The project list's prices by project ID, as rentals record them.

#include "state/ProjectPrices.h"

#include <gtest/gtest.h>

namespace vorpa {
namespace {

TEST(ProjectPrices, FindsEachProjectsPriceByItsId) {
    ProjectPrices prices;
    prices.add("1002", "1.5");
    prices.add("\"1001\"", "0.50");
    prices.add("abc", "1.00");   // not a whole number: left out
    prices.add("1003", "free");  // not an amount: left out
    prices.add("1002", "2");     // listed twice: the last wins
    prices.finish();
    EXPECT_EQ(prices.size(), 2U);
    EXPECT_EQ(prices.priceOf("1001"), "0.50");
    EXPECT_EQ(prices.priceOf("\"1001\""), "0.50");
    EXPECT_EQ(prices.priceOf("1002"), "2.00");
    EXPECT_EQ(prices.priceOf("1003"), "");
    EXPECT_EQ(prices.priceOf("abc"), "");
    EXPECT_EQ(prices.priceOf(""), "");
}

TEST(ProjectPrices, AnIdIsUpToEighteenDigitsAndNothingElse) {
    struct Case {
        const char* id;
        bool kept;
    };
    const Case cases[] = {
        {"123456789012345678", true},
        {"0007", true},
        {"1234567890123456789", false},  // beyond eighteen digits
        {"99999999999999999999", false},
        {"+1004", false},
        {"-1005", false},
        {" 1006", false},
        {"1007 ", false},
        {"10x8", false},
        {"\"\"", false},
        {"", false},
    };
    for (const Case& c : cases) {
        ProjectPrices prices;
        prices.add(c.id, "1.5");
        prices.finish();
        EXPECT_EQ(prices.size(), c.kept ? 1U : 0U) << '"' << c.id << '"';
        EXPECT_EQ(prices.priceOf(c.id), c.kept ? "1.50" : "") << '"' << c.id << '"';
    }
}

TEST(ProjectPrices, ANewListReplacesTheOld) {
    ProjectPrices prices;
    prices.add("1001", "0.50");
    prices.finish();
    prices.add("1009", "3");
    EXPECT_EQ(prices.priceOf("1001"), "0.50");  // until the new list is complete
    prices.finish();
    EXPECT_EQ(prices.priceOf("1001"), "");
    EXPECT_EQ(prices.priceOf("1009"), "3.00");
    prices.clear();
    EXPECT_EQ(prices.priceOf("1009"), "");
}

}  // namespace
}  // namespace vorpa
