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
