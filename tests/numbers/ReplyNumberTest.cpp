#include "protocol/ReplyNumber.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace vorpa {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct NumberCase {
    std::string reply;  // GBK bytes
    std::int32_t value;
};

// Shows the reply with its non-ASCII and control bytes escaped, so case names stay readable.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"';
    for (const char ch : c.reply) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F) {
            *os << ch;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            *os << "\\x" << kHex[b >> 4] << kHex[b & 0x0F];
        }
    }
    *os << "\" -> " << c.value;
}

// Names a case by its reply, spelled out where it is not a letter or digit.
struct ReplyName {
    std::string operator()(const ::testing::TestParamInfo<NumberCase>& info) const {
        return vorpa::testing::caseName(info.param.reply);
    }
};

class ReplyNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReplyNumberTest, ReadsTheLeadingDecimalTruncatedTowardZero) {
    EXPECT_EQ(readReplyNumber(GetParam().reply), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    PlainReplies, ReplyNumberTest,
    ::testing::Values(NumberCase{"1", 1}, NumberCase{"2", 2}, NumberCase{"3abc", 3},
                      NumberCase{"0", 0}, NumberCase{"0.9", 0}, NumberCase{"-0.5", 0},
                      NumberCase{"-1", -1}, NumberCase{"1.5", 1}, NumberCase{"-1.5", -1},
                      NumberCase{"+4", 4}, NumberCase{"  7", 7}, NumberCase{"\t\r\n\v\f8", 8},
                      NumberCase{"1 2", 1}, NumberCase{"1,5", 1}, NumberCase{"5.", 5},
                      NumberCase{".5", 0}, NumberCase{"12.75xyz", 12}, NumberCase{"007", 7},
                      NumberCase{"1\r\n", 1}),
    ReplyName());

INSTANTIATE_TEST_SUITE_P(Exponents, ReplyNumberTest,
                         ::testing::Values(NumberCase{"1e2", 100}, NumberCase{"2E1x", 20},
                                           NumberCase{"15e-1", 1}, NumberCase{"1e+3", 1000},
                                           NumberCase{"1e", 1}, NumberCase{"1e+", 1},
                                           NumberCase{"1ex", 1}, NumberCase{".5e1", 5}),
                         ReplyName());

INSTANTIATE_TEST_SUITE_P(NoNumber, ReplyNumberTest,
                         ::testing::Values(NumberCase{"", 0}, NumberCase{"not_login", 0},
                                           NumberCase{"-", 0}, NumberCase{".", 0},
                                           NumberCase{"+-1", 0}, NumberCase{"e5", 0},
                                           NumberCase{"x1", 0},
                                           // Hexadecimal, infinity and NaN are not numbers here.
                                           NumberCase{"0x10", 0}, NumberCase{"inf", 0},
                                           NumberCase{"-INFINITY", 0}, NumberCase{"nan", 0},
                                           // The text ends at its first NUL.
                                           NumberCase{std::string("\0"
                                                                  "5",
                                                                  2),
                                                      0}),
                         ReplyName());

INSTANTIATE_TEST_SUITE_P(
    Limits, ReplyNumberTest,
    ::testing::Values(NumberCase{"2147483647", kMax}, NumberCase{"2147483648", kMax},
                      NumberCase{"2147483646.9", 2147483646}, NumberCase{"-2147483648", kMin},
                      NumberCase{"-2147483649", kMin}, NumberCase{"1e30", kMax},
                      NumberCase{"-1e30", kMin}, NumberCase{"99999999999999999999", kMax},
                      // Beyond any double: saturates too; a vanishing value reads as 0.
                      NumberCase{"1e400", kMax}, NumberCase{"-1e400", kMin},
                      NumberCase{"1e99999999999999999999", kMax}, NumberCase{"1e-400", 0},
                      NumberCase{"0.000001e-400", 0}, NumberCase{"0.001e310", kMax}),
    ReplyName());

// Full-width forms in GBK: digits A3 B0..A3 B9, "+" A3 AB, "-" A3 AD, "." A3 AE, "e" A3 E5,
// ideographic space A1 A1.
INSTANTIATE_TEST_SUITE_P(
    FullWidthForms, ReplyNumberTest,
    ::testing::Values(NumberCase{"\xA3\xB1\xA3\xB2", 12}, NumberCase{"\xA1\xA1\xA3\xB7", 7},
                      NumberCase{"\xA3\xAD\xA3\xB3", -3},
                      NumberCase{"\xA3\xAB\xA3\xB1\xA3\xAE\xA3\xB5", 1},
                      NumberCase{"\xA3\xB1\xA3\xE5\xA3\xB2", 100}, NumberCase{"1\xA3\xB2", 12},
                      // A Chinese character ends the number like any other non-fitting text.
                      NumberCase{"5\xD4\xAA", 5},
                      NumberCase{"\xD4\xAA"
                                 "5",
                                 0}),
    ReplyName());

TEST(ReplyNumber, FoldsOnlyTheFullWidthRowAndTheIdeographicSpace) {
    EXPECT_EQ(foldFullWidthAscii("\xA3\xA1\xA3\xC1\xA3\xFE\xA1\xA1"), "!A~ ");
    // Other two-byte characters, including ones with a trail byte in the ASCII range, stay.
    EXPECT_EQ(foldFullWidthAscii("\xA1\xA2\x81\x7C\xD4\xAA"), "\xA1\xA2\x81\x7C\xD4\xAA");
    // A lone lead byte at the end is kept as it is.
    EXPECT_EQ(foldFullWidthAscii("1\xA3"), "1\xA3");
}

TEST(ReplyNumber, ReadsFractionsAndOutOfRangeValues) {
    EXPECT_DOUBLE_EQ(readLeadingDecimal(" -12.5e-1z"), -1.25);
    EXPECT_EQ(readLeadingDecimal("1e400"), HUGE_VAL);
    EXPECT_EQ(readLeadingDecimal("-1e400"), -HUGE_VAL);
    EXPECT_EQ(readLeadingDecimal("1e-400"), 0.0);
}

TEST(ReplyNumber, TruncationSaturatesAndMapsNaNToZero) {
    EXPECT_EQ(truncateToInt32(std::nan("")), 0);
    EXPECT_EQ(truncateToInt32(HUGE_VAL), kMax);
    EXPECT_EQ(truncateToInt32(-HUGE_VAL), kMin);
    EXPECT_EQ(truncateToInt32(-0.99), 0);
    EXPECT_EQ(truncateToInt32(-2147483648.5), kMin);
}

}  // namespace
}  // namespace vorpa
