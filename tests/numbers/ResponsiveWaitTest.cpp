#include "numbers/ResponsiveWait.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/support/InMemoryWindow.h"

namespace vorpa {
namespace {

struct WaitCase {
    long long amount;
    int unit;
    long long milliseconds;
};

void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.amount << " of unit " << c.unit << " -> " << c.milliseconds << " ms";
}

class WaitLengthTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitLengthTest, UnitsGiveTheLengthInMilliseconds) {
    const WaitCase& c = GetParam();
    EXPECT_EQ(waitMilliseconds(c.amount, static_cast<WaitUnit>(c.unit)), c.milliseconds);
}

constexpr long long kLongest = std::numeric_limits<long long>::max();

INSTANTIATE_TEST_SUITE_P(Units, WaitLengthTest,
                         ::testing::Values(WaitCase{5000, 0, 5000}, WaitCase{5, 1, 5000},
                                           WaitCase{2, 2, 120000}, WaitCase{1, 3, 3600000},
                                           WaitCase{3, 7, 21}, WaitCase{0, 1, 0},
                                           // Waits already past do not wait at all.
                                           WaitCase{-5, 0, 0}, WaitCase{3, -2, 0},
                                           // Huge lengths saturate instead of wrapping.
                                           WaitCase{kLongest, 3, kLongest},
                                           WaitCase{-kLongest, 3, 0}),
                         [](const ::testing::TestParamInfo<WaitCase>& caseInfo) {
                             const WaitCase& c = caseInfo.param;
                             return testing::caseName(std::to_string(c.amount)) + "OfUnit" +
                                    testing::caseName(std::to_string(c.unit));
                         });

TEST(ResponsiveWait, AbsentUnitMeansMilliseconds) {
    EXPECT_EQ(waitMilliseconds(250), 250);
}

TEST(ResponsiveWait, HandsTheLengthToTheWindowAndLetsItWork) {
    testing::InMemoryWindow window;
    int handled = 0;
    window.onWait = [&handled](int) { ++handled; };

    EXPECT_TRUE(responsiveWait(window, 3));
    EXPECT_TRUE(responsiveWait(window, 0, WaitUnit::Seconds));

    EXPECT_EQ(window.waits, (std::vector<long long>{3, 0}));
    EXPECT_EQ(handled, 2);
}

TEST(ResponsiveWait, ReportsAWindowClosedBeforeOrDuringTheWait) {
    testing::InMemoryWindow window;
    window.onWait = [&window](int) { window.close(); };
    EXPECT_FALSE(responsiveWait(window, 1));

    EXPECT_FALSE(responsiveWait(window, 1));
    EXPECT_EQ(window.waits.size(), 1u);
}

}  // namespace
}  // namespace vorpa
