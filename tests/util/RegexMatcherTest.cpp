// RegexMatcher: compile results, match and group texts, options and neutral answers.

#include "tests/support/CaseName.h"
#include "tests/support/TestText.h"
#include "util/RegexMatcher.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "util/Encoding.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;

using namespace std::string_literals;

// One compile and everything it must answer: the result, and per match the whole text
// followed by each group's text. Texts are written in UTF-8 and converted to GBK.
struct MatchCase {
    std::string name;
    std::string pattern;
    std::string subject;
    // A case names only the options it changes. As the table shows, {} ignores case, is multiline,
    // finds all matches and leaves the quote placeholder alone.
    MatchOptions options;
    // True also when the pattern is valid but matches nothing (NoMatchStillCompiles); the empty
    // list of matches tells that.
    bool compiles;
    std::vector<std::vector<std::string>> matches;
    // Counts the groups in the pattern, not those that took part: "(a)|(b)" on "a" has 2, and the
    // second one's text is "". Without a match the test expects 0 whatever stands here, as in
    // GroupsWithoutMatchCountZero.
    int groups = 0;  // subMatchCount when there is a match
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

// Keeps the order, so index 0 is still the whole match and index g the text of group g.
std::vector<std::string> toLocal(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& t : texts) {
        out.push_back(gbk(t));
    }
    return out;
}

class RegexMatcherCases : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RegexMatcherCases, AnswersForTheCompile) {
    const MatchCase& c = GetParam();
    RegexMatcher matcher;
    // One call compiles the pattern and also runs it on the subject, so the getters below need no
    // further step.
    const bool compiled = matcher.compile(gbk(c.pattern), gbk(c.subject), c.options);
    ASSERT_EQ(compiled, c.compiles);
    const int count = static_cast<int>(c.matches.size());
    // A wrong count ends the test here, since comparing texts match by match would only repeat the
    // failure.
    ASSERT_EQ(matcher.matchCount(), count);
    EXPECT_EQ(matcher.subMatchCount(), count == 0 ? 0 : c.groups);
    for (int i = 1; i <= count; ++i) {
        // The matcher counts matches from 1 and the vector from 0, hence i - 1.
        const std::vector<std::string> expected = toLocal(c.matches[i - 1]);
        EXPECT_EQ(matcher.matchText(i), expected[0]) << "match " << i;
        for (int g = 1; g < static_cast<int>(expected.size()); ++g) {
            EXPECT_EQ(matcher.subMatchText(i, g), expected[g]) << "match " << i << " group " << g;
        }
        // Groups count from 1, and only up to the pattern's number of groups.
        EXPECT_EQ(matcher.subMatchText(i, 0), "");
        EXPECT_EQ(matcher.subMatchText(i, c.groups + 1), "");
    }
    // Matches count from 1, and only up to the match count.
    EXPECT_EQ(matcher.matchText(0), "");
    EXPECT_EQ(matcher.matchText(count + 1), "");
    EXPECT_EQ(matcher.matchText(-1), "");
    EXPECT_EQ(matcher.subMatchText(0, 1), "");
    EXPECT_EQ(matcher.subMatchText(count + 1, 1), "");
}

const std::string kProject1 = R"j({"ID":1001,"Money":"1.50","Title":"淘宝注册",)j";
// Here the ID is quoted and Money is a bare number, the reverse of kProject1, so one pattern has
// to take both forms. Group 1 then includes the quotes: "p-2" with them, against 1001 without.
const std::string kProject2 = R"j({"ID":"p-2","Money":0.8,"Title":"微信\"验证\u7801",)j";
// Both groups are lazy: the first ends at the nearest ,"Money": and the second at the nearest
// quote followed by a comma. The escaped quote in kProject2's title is followed by a character, so
// the title goes on past it, while the title a",b is cut to a
// (ProjectPatternTitleCutAtQuoteComma). A greedy group would run on into the next project.
const std::string kProjectPattern = R"j({"ID":(.*?),"Money":.*?,"Title":"(.*?)",)j";

std::vector<MatchCase> matchCases() {
    // NonOverlapping: "aa" on "aaaaa" matches at offsets 0 and 2, and the fifth a is left over.
    // EmptyMatchesAdvanceByCharacter: "x*" matches empty before 中, before a and at the end, which
    // makes three; stepping by GBK bytes would make four. CaretInClassIsNegation: in "ab\r\n" a
    // line ends before \r, before \n and at the very end, so b, \r and \n each match "[^a]$". With
    // multiline off, "$" holds only at the very end, not before a final line feed.
    std::vector<MatchCase> cases = {
        {"NoMatchStillCompiles", "xyz", "abc", {}, true, {}, 0},
        {"UnbalancedParenthesis", "(ab", "ab", {}, false, {}, 0},
        {"UnbalancedClosingParenthesis", "ab)", "ab", {}, false, {}, 0},
        {"GroupsWithoutMatchCountZero", "(a)(b)", "xyz", {}, true, {}, 2},
        {"TwoGroups", "(a)(b)", "xaby", {}, true, {{"ab", "a", "b"}}, 2},
        {"GroupsNumberedByOpeningParenthesis",
         "((a)(b))",
         "ab",
         {},
         true,
         {{"ab", "ab", "a", "b"}},
         3},
        {"AlternativeNotTaken", "(a)|(b)", "a", {}, true, {{"a", "a", ""}}, 2},
        {"OtherAlternativeTaken", "(a)|(b)", "b", {}, true, {{"b", "", "b"}}, 2},
        {"OptionalGroupNotTaken", "a(x)?b", "ab", {}, true, {{"ab", ""}}, 1},
        {"IgnoreCaseByDefault", "abc", "xABCx", {}, true, {{"ABC"}}, 0},
        {"CaseSensitive", "abc", "xABCx", {.caseSensitive = true}, true, {}, 0},
        {"ThreeMatchesInOrder",
         "a(\\d)",
         "a1-b2-A3-a4",
         {},
         true,
         {{"a1", "1"}, {"A3", "3"}, {"a4", "4"}},
         1},
        {"GlobalOffKeepsFirst", "a(\\d)", "a1-a2-a3", {.global = false}, true, {{"a1", "1"}}, 1},
        {"NonOverlapping", "aa", "aaaaa", {}, true, {{"aa"}, {"aa"}}, 0},
        {"LazyStar", "<(.*?)>", "<a><bc>", {}, true, {{"<a>", "a"}, {"<bc>", "bc"}}, 1},
        {"GreedyStar", "<(.*)>", "<a><bc>", {}, true, {{"<a><bc>", "a><bc"}}, 1},
        {"LeadingBraceIsLiteral", "{a}", "x{a}", {}, true, {{"{a}"}}, 0},
        {"BraceCountStillCounts", "a{2}", "aaa", {}, true, {{"aa"}}, 0},
        {"ProjectPatternCutAfterFirstGroup",
         R"j({"ID":(.*?),)j",
         kProject1,
         {},
         true,
         {{R"j({"ID":1001,)j", "1001"}},
         1},
        {"ProjectPattern",
         kProjectPattern,
         "[" + kProject1 + kProject2 + "]",
         {},
         true,
         {{kProject1, "1001", "淘宝注册"}, {kProject2, "\"p-2\"", R"j(微信\"验证\u7801)j"}},
         2},
        {"ProjectPatternLowerCaseNames",
         kProjectPattern,
         R"j({"id":7,"money":1,"title":"小写",})j",
         {},
         true,
         {{R"j({"id":7,"money":1,"title":"小写",)j", "7", "小写"}},
         2},
        {"ProjectPatternTitleCutAtQuoteComma",
         kProjectPattern,
         R"j({"ID":3,"Money":1,"Title":"a",b","x":1})j",
         {},
         true,
         {{R"j({"ID":3,"Money":1,"Title":"a",)j", "3", "a"}},
         2},
        {"ProjectPatternDoesNotCrossLines",
         kProjectPattern,
         "{\"ID\":1\n,\"Money\":1,\"Title\":\"t\",",
         {},
         true,
         {},
         2},
        {"TwoByteCharacterIsOneDot", "^.$", "中", {}, true, {{"中"}}, 0},
        {"TwoByteCharacterIsNotTwoDots", "^..$", "中", {}, true, {}, 0},
        {"DotTakesWholeCharacter", "a(.)b", "a中b", {}, true, {{"a中b", "中"}}, 1},
        {"ChineseLiteral", "(数据)", "没有数据吗", {}, true, {{"数据", "数据"}}, 1},
        {"CarriageReturnIsOrdinary", "a.b", "a\rb", {}, true, {{"a\rb"}}, 0},
        {"CaretAtLineStartMultiline", "^b", "a\nb", {}, true, {{"b"}}, 0},
        {"CaretOnlyAtStartOtherwise", "^b", "a\nb", {.multiline = false}, true, {}, 0},
        {"DollarAtLineEndMultiline", "a$", "a\nb", {}, true, {{"a"}}, 0},
        {"DollarOnlyAtEndOtherwise", "a$", "a\nb", {.multiline = false}, true, {}, 0},
        {"DollarNotBeforeFinalLineFeed", "b$", "b\n", {.multiline = false}, true, {}, 0},
        {"DollarAtVeryEnd", "b$", "ab", {.multiline = false}, true, {{"b"}}, 0},
        {"EveryLineStartMultiline",
         "^(\\w)",
         "ab\ncd\nef",
         {},
         true,
         {{"a", "a"}, {"c", "c"}, {"e", "e"}},
         1},
        {"EmptyMatchesAdvanceByCharacter", "x*", "中a", {}, true, {{""}, {""}, {""}}, 0},
        // Line anchors end a line at a carriage return too, in multiline mode only.
        {"DollarBeforeCarriageReturn", "a$", "a\r\nb", {}, true, {{"a"}}, 0},
        {"CaretAfterCarriageReturn", "^b", "a\rb", {}, true, {{"b"}}, 0},
        {"CaretBetweenCarriageReturnAndLineFeed", "^\\n", "a\r\nb", {}, true, {{"\n"}}, 0},
        {"DollarBetweenCarriageReturnAndLineFeed", "\\r$", "a\r\nb", {}, true, {{"\r"}}, 0},
        {"EveryLineOfMixedBreaks",
         "^(\\w+)$",
         "ab\r\ncd\ref\ngh",
         {},
         true,
         {{"ab", "ab"}, {"cd", "cd"}, {"ef", "ef"}, {"gh", "gh"}},
         1},
        {"CarriageReturnEndsNoLineOtherwise", "a$", "a\r", {.multiline = false}, true, {}, 0},
        {"CaretStartsNoLineAfterCarriageReturnOtherwise",
         "^b",
         "a\rb",
         {.multiline = false},
         true,
         {},
         0},
        {"CaretInClassIsNegation", "[^a]$", "ab\r\n", {}, true, {{"b"}, {"\r"}, {"\n"}}, 0},
        {"AnchorsInClassAreLiteral", "[$^]", "x^$", {}, true, {{"^"}, {"$"}}, 0},
        {"BracketFirstInClassIsLiteral", "[]^]", "]^", {}, true, {{"]"}, {"^"}}, 0},
        {"EscapedAnchorsAreLiteral", "\\^\\$", "a^$", {}, true, {{"^$"}}, 0},
        // A pattern that can match empty matches an empty subject once.
        {"EmptySubject", "a*", "", {}, true, {{""}}, 0},
        {"EmptySubjectEmptyPattern", "", "", {}, true, {{""}}, 0},
        {"EmptySubjectBothAnchors", "^$", "", {}, true, {{""}}, 0},
        {"EmptySubjectGroupTakesPart", "(a?)", "", {.global = false}, true, {{"", ""}}, 1},
        {"EmptySubjectNeedsACharacter", "a+", "", {}, true, {}, 0},
        {"EmptyPatternMatchesEverywhere", "", "ab", {}, true, {{""}, {""}, {""}}, 0},
        {"BackslashCRefused", "a\\Cb", "axb", {}, false, {}, 0},
        {"PlaceholderBecomesQuote",
         "#引号(.*?)#引号",
         "他说\"你好\"了",
         {.quotePlaceholder = true},
         true,
         {{"\"你好\"", "你好"}},
         1},
        {"PlaceholderKeptWithoutOption", "#引号(.*?)#引号", "他说\"你好\"了", {}, true, {}, 1},
        {"PlaceholderLiteralWithoutOption",
         "#引号(.*?)#引号",
         "x#引号词#引号y",
         {},
         true,
         {{"#引号词#引号", "词"}},
         1},
    };
    // A dot stops at a line feed under every combination of the options.
    for (int bits = 0; bits < 8; ++bits) {
        // Each bit drives one option: bits 5 is binary 101, so caseSensitive and global are on and
        // multiline is off.
        const MatchOptions options{.caseSensitive = (bits & 1) != 0,
                                   .multiline = (bits & 2) != 0,
                                   .global = (bits & 4) != 0};
        // The number in the name keeps the eight cases apart, as GoogleTest needs distinct names
        // within a suite.
        cases.push_back(
            {"DotStopsAtLineFeed" + std::to_string(bits), "a.*b", "a\nb", options, true, {}, 0});
        // The lazy form must fail in the same way. It has a group, but without a match
        // subMatchCount is still 0.
        cases.push_back({"DotStopsAtLineFeedLazy" + std::to_string(bits),
                         "a(.*?)b",
                         "xa\nby",
                         options,
                         true,
                         {},
                         1});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, RegexMatcherCases, ::testing::ValuesIn(matchCases()),
                         vorpa::testing::NameField());

TEST(RegexMatcher, FreshMatcherIsNeutral) {
    // Being const, it also requires that the getters and replace can be called on a const matcher.
    const RegexMatcher matcher;
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_EQ(matcher.matchText(1), "");
    EXPECT_EQ(matcher.subMatchText(1, 1), "");
    EXPECT_EQ(matcher.subMatchCount(), 0);
    EXPECT_EQ(matcher.pattern(), "");
    // With nothing compiled the answer is empty and not the replacement text.
    EXPECT_EQ(matcher.replace("x"), "");
}

TEST(RegexMatcher, PatternIsTheCompiledText) {
    RegexMatcher matcher;
    const std::string placeholderPattern = gbk("#引号(.*?)#引号");
    matcher.compile(placeholderPattern, "x", {.quotePlaceholder = true});
    // pattern() gives the text after the placeholders have become quotes, not the text passed in.
    // The same pattern without the option comes back unchanged below.
    EXPECT_EQ(matcher.pattern(), "\"(.*?)\"");
    matcher.compile(placeholderPattern, "x");
    EXPECT_EQ(matcher.pattern(), placeholderPattern);
    EXPECT_FALSE(matcher.compile("(ab", "ab"));
    EXPECT_EQ(matcher.pattern(), "(ab");  // kept even though it did not compile
    // The pattern text outlives a failed compile, but there is nothing to replace in: the answer
    // is "" and not the subject "ab".
    EXPECT_EQ(matcher.replace("x"), "");
}

TEST(RegexMatcher, SecondCompileReplacesFirst) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.compile("(a)", "aaa"));
    ASSERT_EQ(matcher.matchCount(), 3);
    // Goes from three matches with a group to one match without any, so a leftover of the first
    // compile would show in matchText(2) or subMatchText(1, 1).
    ASSERT_TRUE(matcher.compile("b", "xbx"));
    EXPECT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(matcher.matchText(1), "b");
    EXPECT_EQ(matcher.matchText(2), "");
    EXPECT_EQ(matcher.subMatchCount(), 0);
    EXPECT_EQ(matcher.subMatchText(1, 1), "");
    // A failed compile clears the results of the one before as well; otherwise the caller would
    // read matches that belong to another pattern.
    EXPECT_FALSE(matcher.compile("(", "aaa"));
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_EQ(matcher.matchText(1), "");
}

TEST(RegexMatcher, TextsThatAreNotGbkGiveNeutralResults) {
    RegexMatcher matcher;
    // The pattern is fine here. 0xFF starts no GBK character, so the subject alone makes compile
    // return false.
    EXPECT_FALSE(matcher.compile("a", "a\xFF"));
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_EQ(matcher.matchText(1), "");
    EXPECT_EQ(matcher.replace("b"), "");
    EXPECT_FALSE(matcher.compile("a", "a\xD6"));  // lead byte without its trail byte
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_FALSE(matcher.compile("\x81", "a"));
    EXPECT_EQ(matcher.matchCount(), 0);
    // A pattern that is not GBK leaves pattern() empty, unlike "(ab", which is GBK but does not
    // compile and is kept.
    EXPECT_EQ(matcher.pattern(), "");
}

TEST(RegexMatcher, NulEndsPatternAndSubject) {
    RegexMatcher matcher;
    // The s suffix keeps the NUL and what follows in the std::string; built from a plain literal
    // it would stop at "a". The matcher sees only "a", so b is not found, and compile still
    // succeeds.
    ASSERT_TRUE(matcher.compile("b", "a\0b"s));
    EXPECT_EQ(matcher.matchCount(), 0);
    // The pattern counts as "a", which matches once in "xa". Taken whole, it would match nothing
    // there.
    ASSERT_TRUE(matcher.compile("a\0z"s, "xa"));
    EXPECT_EQ(matcher.matchCount(), 1);
}

// 0x81 0x61 is one character whose trail byte looks like "a": it must not match "a", also not
// when case is ignored, and the euro byte 0x80 is a character of its own.
TEST(RegexMatcher, NeverMatchesInsideATwoByteCharacter) {
    RegexMatcher matcher;
    // These four bytes are two characters, with 0x61 and 0x41 as trail bytes. A search by bytes
    // that ignores case would find "a" twice.
    ASSERT_TRUE(matcher.compile("a", "\x81\x61\x81\x41"));
    EXPECT_EQ(matcher.matchCount(), 0);
    // The literal is split because a hex escape takes in all hex digits that follow: "\x80a" would
    // be read as one number, 0x80a. The joined text has four bytes but three characters, hence
    // three matches.
    ASSERT_TRUE(matcher.compile(".",
                                "\x81\x61\x80"
                                "a"));
    ASSERT_EQ(matcher.matchCount(), 3);
    EXPECT_EQ(matcher.matchText(1), "\x81\x61");
    EXPECT_EQ(matcher.matchText(2), "\x80");
    EXPECT_EQ(matcher.matchText(3), "a");
}

TEST(RegexMatcher, ReadsTenThousandProjects) {
    std::string reply = "[";
    for (int i = 0; i < 10000; ++i) {
        // The running number stands in both the ID and the title, so each match shows which
        // project it came from.
        reply += R"j({"ID":)j" + std::to_string(i) + R"j(,"Money":"1.50","Title":"项目)j" +
                 std::to_string(i) + R"j(",}, )j";
    }
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.compile(gbk(kProjectPattern), gbk(reply)));
    ASSERT_EQ(matcher.matchCount(), 10000);
    // The first, a middle and the last match are looked at: an offset that drifts a little with
    // each project would show in the later ones. Numbers start at 0 and matches at 1, so match
    // 5000 holds project 4999.
    for (int i : {1, 5000, 10000}) {
        EXPECT_EQ(matcher.subMatchText(i, 1), std::to_string(i - 1));
        EXPECT_EQ(matcher.subMatchText(i, 2), gbk("项目" + std::to_string(i - 1)));
    }
}

TEST(RegexMatcher, LongLineWithoutMatchDoesNotFail) {
    const std::string subject = "a" + std::string(2 * 1024 * 1024, 'b');
    RegexMatcher matcher;
    // The lazy group walks through all 2097152 b's without finding a c. That has to count as no
    // match, with compile returning true, and not as a failure on a long text.
    EXPECT_TRUE(matcher.compile("a(.*?)c", subject));
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_TRUE(matcher.compile("a(.*?)b$", subject));
    ASSERT_EQ(matcher.matchCount(), 1);
    // "b$" fits only at the last b, so the lazy group has to grow over all the others. It lacks
    // just the leading a and that last b: 2097153 - 2 = 2097151 bytes.
    EXPECT_EQ(matcher.subMatchText(1, 1).size(), subject.size() - 2);
}

TEST(RegexMatcher, RunawayBacktrackingGivesNeutralResult) {
    RegexMatcher matcher;
    // The 26 a's can be split among the rounds of (a+)+ in 2^25 ways, about 33 million, and each
    // fails because c and not b comes next. The matcher gives up and compile returns false, where
    // a finished search without a match returns true. The b at the end means the search cannot be
    // ended early for lack of one.
    EXPECT_FALSE(matcher.compile("(a+)+b", std::string(26, 'a') + "cb"));
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_EQ(matcher.matchText(1), "");
}

}  // namespace
}  // namespace vorpa
