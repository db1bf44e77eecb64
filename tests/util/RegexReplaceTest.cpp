// RegexMatcher::replace: the subject with its matches replaced, with $-references expanded.

#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"
#include "util/RegexMatcher.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;

// Texts in UTF-8, converted to GBK for the matcher.
struct ReplaceCase {
    const char* name;
    std::string pattern;
    std::string subject;
    std::string replacement;
    std::string expected;
    // Most rows leave this out and have each match replaced. With false the matches after the
    // first stay as they were, so "1 2 3" becomes "x 2 3".
    bool global = true;
};

// GoogleTest finds this function through the namespace of ReplaceCase, so it has to stay beside
// the struct. Without it a failure would show the raw bytes of the case.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.name;
}

class RegexReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(RegexReplace, ExpandsReplacement) {
    const ReplaceCase& c = GetParam();
    RegexMatcher matcher;
    // A failed compile must end the case here: replace then answers "", which is also what
    // EmptySubjectNoMatch expects, so that row could pass for the wrong reason.
    ASSERT_TRUE(matcher.compile(gbk(c.pattern), gbk(c.subject), {.global = c.global}));
    EXPECT_EQ(matcher.replace(gbk(c.replacement)), gbk(c.expected));
}

// A reference takes two digits only if that group exists: "$10" gives "j" with ten groups, but
// group 1 and a "0" with one. A number above the group count stays as text, while a group that
// exists but took no part gives nothing. Empty matches count too: "x*" matches before a, before b
// and at the end of "ab", hence "-a-b-".
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexReplace,
    ::testing::Values(ReplaceCase{"Groups", "(\\w)(\\d)", "a1 b2", "$2$1", "1a 2b"},
                      ReplaceCase{"WholeMatch", "\\d", "a1b2", "[$&]", "a[1]b[2]"},
                      ReplaceCase{"DollarDollar", "\\d", "a1", "$$", "a$"},
                      ReplaceCase{"BeforeAndAfter", "b", "abc", "[$`|$']", "a[a|c]c"},
                      ReplaceCase{"GlobalOffReplacesFirst", "\\d", "1 2 3", "x", "x 2 3", false},
                      ReplaceCase{"GroupAboveCountIsLiteral", "(a)", "a", "$2", "$2"},
                      ReplaceCase{"TwoDigitsFallBackToOne", "(a)", "a", "$10", "a0"},
                      ReplaceCase{"TwoDigitGroup", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij",
                                  "$10$1", "ja"},
                      ReplaceCase{"LeadingZero", "(a)", "a", "$01", "a"},
                      ReplaceCase{"GroupZeroIsLiteral", "(a)", "a", "$0", "$0"},
                      ReplaceCase{"DollarAtEnd", "a", "a", "x$", "x$"},
                      ReplaceCase{"DollarBeforeOther", "a", "a", "$x", "$x"},
                      ReplaceCase{"GroupNotTaken", "(a)|(b)", "a", "[$2]", "[]"},
                      ReplaceCase{"ChineseText", "(好)", "你好吗", "[$1]", "你[好]吗"},
                      ReplaceCase{"ChineseReplacement", "o", "foo", "哦", "f哦哦"},
                      ReplaceCase{"EmptyMatches", "x*", "ab", "-", "-a-b-"},
                      ReplaceCase{"NoMatchKeepsSubject", "z", "你好", "x", "你好"},
                      ReplaceCase{"EmptySubject", "x*", "", "-", "-"},
                      ReplaceCase{"EmptySubjectNoMatch", "x+", "", "-", ""},
                      ReplaceCase{"LineEndsBeforeCarriageReturn", "$", "a\r\nb", "|", "a|\r|\nb|"}),
    vorpa::testing::NameField());

// One matcher serves all the steps, so the failed compile of "(" is seen to leave nothing to
// replace.
TEST(RegexReplaceNeutral, NothingToReplaceWithoutAGoodCompile) {
    RegexMatcher matcher;
    EXPECT_EQ(matcher.replace("x"), "");
    EXPECT_FALSE(matcher.compile("(", "abc"));
    EXPECT_EQ(matcher.replace("x"), "");
    ASSERT_TRUE(matcher.compile("b", "abc"));
    EXPECT_EQ(matcher.replace("\xFF"), "");  // a replacement that is not GBK
}

}  // namespace
}  // namespace vorpa
