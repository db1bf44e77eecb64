// The one filter between the service's text and the terminal.

#include <gtest/gtest.h>

#include "cli/TerminalText.h"
#include "tests/support/CaseName.h"

namespace vorpa::testing {
namespace {

using cli::LineBreaks;
using cli::visibleText;

// Runs visibleText over a table of texts and compares each result with the exact bytes expected. A
// row pairs its input with a LineBreaks mode, since the same tab or line feed is escaped under
// Escaped and passed through under Kept.
struct VisibleCase {
    const char* name;
    std::string text;
    LineBreaks breaks;
    std::string shown;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// contents.
void PrintTo(const VisibleCase& c, std::ostream* os) {
    *os << c.name;
}

class TerminalText : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(TerminalText, ShowsControlsAsEscapes) {
    EXPECT_EQ(visibleText(GetParam().text, GetParam().breaks), GetParam().shown);
}

// Under Kept, CR LF shrinks to LF, but a lone CR becomes \x0d. C2 9B is U+009B, a C1 control, and
// is escaped; C2 A0 lies past that range and stays.
INSTANTIATE_TEST_SUITE_P(
    Texts, TerminalText,
    ::testing::Values(
        VisibleCase{"PlainAndChinese", "验证码 482913", LineBreaks::Escaped, "验证码 482913"},
        VisibleCase{"Clipboard", "\x1b]52;c;aGk=\x07", LineBreaks::Escaped, "\\x1b]52;c;aGk=\\x07"},
        VisibleCase{"NulAndDelete", std::string("a\0b\x7f", 4), LineBreaks::Escaped,
                    "a\\x00b\\x7f"},
        VisibleCase{"BreaksInOneField", "a\tb\r\nc", LineBreaks::Escaped, "a\\x09b\\x0d\\x0ac"},
        VisibleCase{"BreaksInLines", "a\tb\r\nc\nd", LineBreaks::Kept, "a\tb\nc\nd"},
        VisibleCase{"LoneCarriageReturn", "shown\rhidden", LineBreaks::Kept, "shown\\x0dhidden"},
        VisibleCase{"EightBitCsi",
                    "x\xc2\x9b"
                    "2Jy",
                    LineBreaks::Kept, "x\\u009b2Jy"},
        VisibleCase{"NoBreakSpaceStays",
                    "1\xc2\xa0"
                    "0",
                    LineBreaks::Escaped,
                    "1\xc2\xa0"
                    "0"},
        VisibleCase{"CutC1LeadStays", "end\xc2", LineBreaks::Escaped, "end\xc2"}),
    NameField());

}  // namespace
}  // namespace vorpa::testing
