// The quote placeholder of a pattern is found where the engine reads a character start, also
// right after the one-byte "€" (0x80), which the text walk would pair with the next byte.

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

struct PlaceholderCase {
    const char* name;
    std::string pattern;   // UTF-8, converted to GBK
    std::string subject;   // UTF-8, converted to GBK
    std::string compiled;  // UTF-8: the pattern with the placeholders replaced
    std::string group;     // UTF-8: group 1 of the one match
};

void PrintTo(const PlaceholderCase& c, std::ostream* os) {
    *os << c.name;
}

class RegexQuotePlaceholder : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(RegexQuotePlaceholder, ReplacedWhereTheEngineSeesACharacterStart) {
    const PlaceholderCase& c = GetParam();
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.compile(gbk(c.pattern), gbk(c.subject), {.quotePlaceholder = true}));
    EXPECT_EQ(matcher.pattern(), gbk(c.compiled));
    ASSERT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(matcher.subMatchText(1, 1), gbk(c.group));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegexQuotePlaceholder,
    ::testing::Values(PlaceholderCase{"AfterEuro", "€#引号(.*?)#引号", "价 €\"word\"", "€\"(.*?)\"",
                                      "word"},
                      PlaceholderCase{"BetweenEuros", "#引号€#引号(.)", "\"€\"x", "\"€\"(.)", "x"},
                      PlaceholderCase{"AfterTwoByteCharacter", "价#引号(.*?)#引号", "价\"w\"",
                                      "价\"(.*?)\"", "w"}),
    vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa
