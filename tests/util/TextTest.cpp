// Text operations over GBK byte strings: search, replacement, left part and equality.

#include "tests/support/CaseName.h"
#include "util/Text.h"

#include <gtest/gtest.h>

#include <ostream>

#include <random>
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
    // Counted in bytes from 1. Values below 1 act as 1, and a value past the end finds nothing.
    int start;
    bool ignoreCase;
    // The position also counts bytes from 1, so a match after one two-byte character is at 3. It
    // is -1 when there is no match.
    int expected;
};

// Must stay in the namespace of FindCase, where GoogleTest looks it up by argument type. It keeps
// raw GBK bytes out of the test output.
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class TextFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(TextFind, GivesOneBasedPositionOrMinusOne) {
    const FindCase& c = GetParam();
    EXPECT_EQ(find(c.haystack, c.needle, c.start, c.ignoreCase), c.expected);
}

// The two rows with a UTF-8 prefix show how pairing shifts. E4 B8 is one character and AD takes
// the next byte: directly before "not_login" it swallows the n, so nothing is found. With an x
// between, AD takes the x and the n starts at byte 5.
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
    vorpa::testing::NameField());

struct ReplaceCase {
    const char* name;
    std::string source;
    std::string from;
    std::string to;
    int start;
    // A negative count sets no limit, and zero leaves the source unchanged.
    int maxCount;
    bool ignoreCase;
    std::string expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.name;
}

class TextReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(TextReplace, ReplacesInOneLeftToRightPass) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(replace(c.source, c.from, c.to, c.start, c.maxCount, c.ignoreCase), c.expected);
}

// Bytes before the start are kept in the result: "aaaa" from 2 with at most 2 replacements copies
// the first a, replaces two and copies the last, giving "abba". An empty pattern changes nothing,
// and a NUL cuts the source, so "a\0a" yields just "b".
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
    vorpa::testing::NameField());

// The character walk the searches are defined by, spelled out plainly: from the start
// position, compare at every character start, step over a character at a time.
namespace reference {

// Turns the one-based start into an index. The index may fall on the second byte of a character,
// and the walk then pairs bytes from there, so the start decides where characters begin.
std::size_t startIndex(int start) {
    return start <= 1 ? 0 : static_cast<std::size_t>(start - 1);
}

// The range is spelled out so that no locale has a say and bytes of 0x80 and above pass through
// unchanged.
char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Needs pos to be no greater than s.size(), because the unsigned subtraction below would wrap
// otherwise. Both callers ensure it through their loop condition.
bool matchesAt(std::string_view s, std::size_t pos, std::string_view needle, bool ignoreCase) {
    if (s.size() - pos < needle.size()) {
        return false;
    }
    // Steps by the characters of the needle. As every earlier character was equal, s is at a
    // character start here too. A lead byte that ends the needle counts as one byte, so it can
    // match the first half of a pair in s.
    for (std::size_t i = 0; i < needle.size(); i += charLength(needle, i)) {
        const bool pair = charLength(needle, i) == 2;
        // A pair is compared exactly even when case is ignored, since its second byte may have the
        // value of a letter. Only single bytes are folded.
        const bool same = pair || !ignoreCase
                              ? s.substr(pos + i, pair ? 2 : 1) == needle.substr(i, pair ? 2 : 1)
                              : fold(s[pos + i]) == fold(needle[i]);
        if (!same) {
            return false;
        }
    }
    return true;
}

int find(std::string_view haystack, std::string_view needle, int start, bool ignoreCase) {
    haystack = untilNul(haystack);
    needle = untilNul(needle);
    // The answer for an empty needle does not depend on the start: 1 for a text that has bytes, -1
    // for an empty one. A needle that begins with NUL ends up here as well.
    if (needle.empty()) {
        return haystack.empty() ? -1 : 1;
    }
    // Stepping by whole characters is what keeps a match from beginning at a trail byte: in D6 D0
    // the walk visits index 0 and then ends, so the needle D0 is not found.
    for (std::size_t pos = startIndex(start); pos < haystack.size();
         pos += charLength(haystack, pos)) {
        if (matchesAt(haystack, pos, needle, ignoreCase)) {
            return static_cast<int>(pos + 1);
        }
    }
    return -1;
}

std::string replace(std::string_view source, std::string_view from, std::string_view to, int start,
                    int maxCount, bool ignoreCase) {
    source = untilNul(source);
    from = untilNul(from);
    to = untilNul(to);
    // With an empty pattern the loop below would match without moving forward, and with no limit
    // on the count it would not end.
    if (source.empty() || from.empty()) {
        return std::string(source);
    }
    // A start past the end is held to the source length, so the whole source is copied and the
    // loop does not run.
    std::size_t pos = std::min(startIndex(start), source.size());
    std::string result(source.substr(0, pos));
    int done = 0;
    while (pos < source.size()) {
        // Once the limit is reached, the rest is still copied character by character.
        if ((maxCount < 0 || done < maxCount) && matchesAt(source, pos, from, ignoreCase)) {
            result.append(to);
            // Goes on behind the match in the source, so inserted text is not searched and matches
            // do not overlap: "aaa" with "aa" to "x" gives "xa". If the pattern ends in a lone
            // lead byte, the byte after it is then read as a new character.
            pos += from.size();
            ++done;
            continue;
        }
        const std::size_t len = charLength(source, pos);
        result.append(source.substr(pos, len));
        pos += len;
    }
    return result;
}

}  // namespace reference

// Texts drawn from few bytes, so that occurrences are many: ASCII letters of both cases, lead
// bytes (0x81, 0xAD, 0xD6) that also serve as trail bytes, and now and then a NUL.
class GbkMixes {
  public:
    // The length runs from 0 to maxLength inclusive, so empty texts occur too.
    std::string text(std::size_t maxLength) {
        // 0xAD is listed twice and so is drawn twice as often as the other bytes, which makes runs
        // of pairs more frequent.
        static constexpr char kBytes[] = {'a', 'b', 'A', '_', '\x81', '\xAD', '\xD6', '\xAD'};
        std::string s(pick(maxLength + 1), '\0');
        for (char& c : s) {
            c = pick(40) == 0 ? '\0' : kBytes[pick(sizeof kBytes)];
        }
        return s;
    }

    // Mostly a piece of `haystack` cut at any byte, sometimes a text of its own.
    std::string needle(const std::string& haystack) {
        // The test for empty has to come first, because pick(haystack.size()) below needs at least
        // one value to choose from. Drawing a separate text brings in needles that may be empty or
        // absent from the haystack.
        if (haystack.empty() || pick(4) == 0) {
            return text(3);
        }
        // The cut may split a character, giving needles that start with a trail byte. Near the end
        // substr returns fewer bytes than asked for.
        const std::size_t at = pick(haystack.size());
        return haystack.substr(at, 1 + pick(4));
    }

    // Both ends are included and low must not exceed high: for -1 to 3, pick chooses among five
    // values, 0 to 4, and low is added.
    int number(int low, int high) {
        return low + static_cast<int>(pick(static_cast<std::size_t>(high - low + 1)));
    }

  private:
    // Gives 0 to n - 1. n must be at least 1, since n - 1 would wrap for zero.
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    // Each test makes its own GbkMixes and so begins at the same seed, whichever tests ran before
    // it.
    std::mt19937 rng_{20240531};  // fixed: every run checks the same texts
};

TEST(TextFind, AgreesWithTheCharacterWalkOnGeneratedTexts) {
    GbkMixes mixes;
    for (int i = 0; i < 20000; ++i) {
        const std::string haystack = mixes.text(24);
        const std::string needle = mixes.needle(haystack);
        // Reaches from below the first position to beyond the end, and also into the middle of
        // characters.
        const int start = mixes.number(-1, static_cast<int>(haystack.size()) + 2);
        for (const bool ignoreCase : {false, true}) {
            // ASSERT stops at the first disagreement instead of reporting thousands. The message
            // carries all the arguments needed to repeat the call.
            ASSERT_EQ(find(haystack, needle, start, ignoreCase),
                      reference::find(haystack, needle, start, ignoreCase))
                << ::testing::PrintToString(haystack) << " / " << ::testing::PrintToString(needle)
                << " from " << start << (ignoreCase ? " ignoring case" : "");
        }
    }
}

TEST(TextReplace, AgreesWithTheCharacterWalkOnGeneratedTexts) {
    GbkMixes mixes;
    for (int i = 0; i < 20000; ++i) {
        const std::string source = mixes.text(24);
        const std::string from = mixes.needle(source);
        // May end in a lead byte or hold a NUL, which checks that inserted text is not paired with
        // the source bytes behind it and is itself cut at NUL.
        const std::string to = mixes.text(2);
        const int start = mixes.number(-1, static_cast<int>(source.size()) + 2);
        // Covers no limit (-1), no replacement (0) and small limits that leave later matches
        // standing.
        const int maxCount = mixes.number(-1, 3);
        for (const bool ignoreCase : {false, true}) {
            ASSERT_EQ(replace(source, from, to, start, maxCount, ignoreCase),
                      reference::replace(source, from, to, start, maxCount, ignoreCase))
                << ::testing::PrintToString(source) << " / " << ::testing::PrintToString(from)
                << " -> " << ::testing::PrintToString(to) << " from " << start << " at most "
                << maxCount << (ignoreCase ? " ignoring case" : "");
        }
    }
}

// Long runs of bytes of 0x80 and above, where a match may sit at an even or an odd distance
// from the last ASCII byte, longer than the generated texts.
TEST(TextFind, AgreesWithTheCharacterWalkOnLongRunsOfPairs) {
    // 4001 bytes make 2000 pairs and one byte over, at index 4000.
    const std::string run(4001, '\xAD');  // the last byte stands alone
    const std::string texts[] = {run, run + "x", "x" + run + "x", run + "ab" + run};
    const std::string needles[] = {"\xAD", "\xADx", "\xAD\xADx", "x\xAD", "b\xAD\xAD"};
    for (const std::string& t : texts) {
        for (const std::string& needle : needles) {
            // Odd and even starts pair the run differently. In run + "x" from 2, the pairs begin
            // at index 1 and use up the run, leaving x alone: "\xADx" is not found, while
            // "\xAD\xADx" is found at 4000.
            for (const int start : {1, 2, 3, 3999, 4000, 4001, 4002}) {
                // The namespace is written out because the string arguments would otherwise let
                // the compiler consider std::find, which also takes three arguments.
                EXPECT_EQ(text::find(t, needle, start), reference::find(t, needle, start, false))
                    << t.size() << " bytes, " << ::testing::PrintToString(needle) << " from "
                    << start;
                // Leaves out the count and the case flag, so it also checks that their defaults
                // mean no limit and case-sensitive.
                EXPECT_EQ(text::replace(t, needle, "-", start),
                          reference::replace(t, needle, "-", start, -1, false));
            }
        }
    }
    EXPECT_EQ(text::find(run + "x", "\xADx"), 4001);    // the lone lead byte takes the x
    EXPECT_EQ(text::find(run + "x", "\xAD\xADx"), -1);  // would start at a trail byte
}

TEST(TextLeft, TakesLeftmostBytes) {
    struct Case {
        std::string text;
        // Zero and negative counts give an empty text, and a count beyond the end gives the whole
        // text. The cut at NUL comes into play first: "ab\0cd" with 4 gives "ab".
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

// Texts are compared up to their first NUL, so "ab\0x" equals "ab". Case, a trailing blank and a
// differing trail byte each make them unequal.
TEST(TextEqual, ComparesWholeTextsBytewise) {
    EXPECT_TRUE(equal("not_receive", "not_receive"));
    EXPECT_FALSE(equal("not_receive", "not_receive "));
    EXPECT_FALSE(equal("abc", "ABC"));
    EXPECT_FALSE(equal("ab", "abc"));
    EXPECT_TRUE(equal("", std::string_view()));  // empty and missing are the same value
    EXPECT_TRUE(equal("ab\0x"s, "ab"));
    EXPECT_FALSE(equal("\xD6\xD0", "\xD6\xD1"));
}

// The value of a byte alone does not settle the length: D6 counts 2 with a byte behind it and 1 at
// the end of the text. Walks that add this length therefore do not step past the end.
TEST(TextCharLength, LeadByteTakesNextByte) {
    EXPECT_EQ(charLength("a", 0), 1U);
    EXPECT_EQ(charLength("\xD6\xD0", 0), 2U);
    EXPECT_EQ(charLength("a\xD6", 1), 1U);  // a lead byte at the very end stands alone
}

}  // namespace
}  // namespace vorpa::text
