// Text operations over GBK byte strings: search, replacement, left part and equality.

#include "util/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorpa::text {
namespace {

using namespace std::string_literals;

// 中 in UTF-8 is E4 B8 AD; read as GBK, AD is a lead byte that takes the following byte.
const std::string kUtf8Zhong = "\xE4\xB8\xAD";

struct FindCase {
    const char* name;
    std::string haystack;
    std::string needle;
    int start;
    bool ignoreCase;
    int expected;
};

class TextFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(TextFind, GivesOneBasedPositionOrMinusOne) {
    const FindCase& c = GetParam();
    EXPECT_EQ(find(c.haystack, c.needle, c.start, c.ignoreCase), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFind,
    ::testing::Values(
        FindCase{"AtStart", "not_login", "not_login", 1, false, 1},
        FindCase{"InMiddle", "xx not_login", "not_login", 1, false, 4},
        FindCase{"Missing", "abc", "abd", 1, false, -1},
        FindCase{"CaseSensitiveByDefault", "NOT_LOGIN", "not_login", 1, false, -1},
        FindCase{"IgnoreCaseFoldsAscii", "xNOT_Login", "not_login", 1, true, 2},
        // 0x81 0x41 and 0x81 0x61 are two different characters: the trail bytes look like
        // "A" and "a" but are no letters, so ignoring case must not join them.
        FindCase{"IgnoreCaseLeavesTrailBytes", "\x81\x41", "\x81\x61", 1, true, -1},
        FindCase{"IgnoreCaseSameTwoByteCharacter", "A\x81\x41", "a\x81\x41", 1, true, 1},
        FindCase{"StartSkipsEarlierOccurrence", "abab", "ab", 2, false, 3},
        FindCase{"StartAtOccurrence", "abab", "ab", 3, false, 3},
        FindCase{"StartBelowOneMeansFirst", "abab", "ab", -5, false, 1},
        FindCase{"StartPastEnd", "abab", "ab", 9, false, -1},
        FindCase{"TwoByteRuleUtf8Prefix", kUtf8Zhong + "not_login", "not_login", 1, false, -1},
        FindCase{"TwoByteRuleAfterOneAsciiByte", kUtf8Zhong + "xnot_login", "not_login", 1, false,
                 5},
        FindCase{"NoMatchInsideCharacter", "\xD6\xD0", "\xD0", 1, false, -1},
        FindCase{"MatchAfterCharacter", "\xD6\xD0\xD0\xA1", "\xD0\xA1", 1, false, 3},
        FindCase{"EmptyNeedleInText", "abc", "", 1, false, 1},
        FindCase{"EmptyNeedleInEmptyText", "", "", 1, false, -1},
        FindCase{"EmptyHaystack", "", "a", 1, false, -1},
        FindCase{"NulEndsHaystack", "ab\0cd"s, "cd", 1, false, -1},
        FindCase{"NulEndsNeedle", "abcd", "c\0x"s, 1, false, 3},
        FindCase{"NeedleLongerThanHaystack", "ab", "abc", 1, false, -1}),
    [](const auto& p) { return std::string(p.param.name); });

struct ReplaceCase {
    const char* name;
    std::string source;
    std::string from;
    std::string to;
    int start;
    int maxCount;
    bool ignoreCase;
    std::string expected;
};

class TextReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(TextReplace, ReplacesInOneLeftToRightPass) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(replace(c.source, c.from, c.to, c.start, c.maxCount, c.ignoreCase), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextReplace,
    ::testing::Values(ReplaceCase{"All", "a-a-a", "a", "bb", 1, -1, false, "bb-bb-bb"},
                      ReplaceCase{"NonOverlapping", "aaa", "aa", "x", 1, -1, false, "xa"},
                      ReplaceCase{"CountLimits", "aaaa", "a", "b", 1, 2, false, "bbaa"},
                      ReplaceCase{"CountZero", "aaaa", "a", "b", 1, 0, false, "aaaa"},
                      ReplaceCase{"StartKeepsEarlierBytes", "aaaa", "a", "b", 2, 2, false, "abba"},
                      ReplaceCase{"StartPastEnd", "aaaa", "a", "b", 10, -1, false, "aaaa"},
                      ReplaceCase{"CaseSensitiveByDefault", "Aa", "a", "b", 1, -1, false, "Ab"},
                      ReplaceCase{"IgnoreCase", "Aa", "a", "b", 1, -1, true, "bb"},
                      ReplaceCase{"ToEmpty", "a,b,c", ",", "", 1, -1, false, "abc"},
                      ReplaceCase{"EmptyPattern", "abc", "", "x", 1, -1, false, "abc"},
                      ReplaceCase{"EmptySource", "", "a", "x", 1, -1, false, ""},
                      ReplaceCase{"NoMatchInsideCharacter", "\xD6\xD0", "\xD0", "x", 1, -1, false,
                                  "\xD6\xD0"},
                      ReplaceCase{"TwoByteCharacters", "\xC4\xE3\xBA\xC3", "\xBA\xC3", "!", 1, -1,
                                  false, "\xC4\xE3!"},
                      ReplaceCase{"NulEndsSource", "a\0a"s, "a", "b", 1, -1, false, "b"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TextLeft, TakesLeftmostBytes) {
    struct Case {
        std::string text;
        int n;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"abcdef", 3, "abc"}, {"abc", 3, "abc"},        {"abc", 10, "abc"},
        {"abc", 0, ""},       {"abc", -2, ""},          {"", 4, ""},
        {"ab\0cd"s, 4, "ab"}, {"\xD6\xD0x", 1, "\xD6"},  // bytes, not characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(left(c.text, c.n), c.expected) << "left(\"" << c.text << "\", " << c.n << ")";
    }
}

TEST(TextEqual, ComparesWholeTextsBytewise) {
    EXPECT_TRUE(equal("not_receive", "not_receive"));
    EXPECT_FALSE(equal("not_receive", "not_receive "));
    EXPECT_FALSE(equal("abc", "ABC"));
    EXPECT_FALSE(equal("ab", "abc"));
    EXPECT_TRUE(equal("", std::string_view()));  // empty and missing are the same value
    EXPECT_TRUE(equal("ab\0x"s, "ab"));
    EXPECT_FALSE(equal("\xD6\xD0", "\xD6\xD1"));
}

TEST(TextCharLength, LeadByteTakesNextByte) {
    EXPECT_EQ(charLength("a", 0), 1U);
    EXPECT_EQ(charLength("\xD6\xD0", 0), 2U);
    EXPECT_EQ(charLength("a\xD6", 1), 1U);  // a lead byte at the very end stands alone
}

}  // namespace
}  // namespace vorpa::text
