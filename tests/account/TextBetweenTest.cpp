/*
 * Checks textBetween(), which cuts the bytes lying between a start and an end marker out of a GBK
 * text. One parameterized test runs a table of cases, each holding the full argument list and the
 * bytes expected back. The table covers the quote placeholder, the start position, empty or
 * missing markers, case folding and markers that coincide with half of a two-byte character.
 */
#include "protocol/TextBetween.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;

// Sources and markers are byte strings, not characters, so a row can hold GBK text, a lone lead
// byte or an embedded NUL.
struct TextBetweenCase {
    const char* name;
    std::string source;
    std::string startMarker;
    std::string endMarker;
    // Counts bytes from 1; zero and negative values mean the first byte too. In "[a][b]" position
    // 2 is "a", so the next "[" is byte 4 and the result is "b". Position 4 still finds that
    // marker, while 5 is past it and gives nothing.
    int startPosition;
    // When false, the markers match in either case, but the result keeps the source's own: "<B>"
    // finds "<b>AbC</b>" and returns "AbC".
    bool caseSensitive;
    // Empty stands both for a marker that was not found and for markers with nothing between them;
    // the result alone does not tell the two apart.
    std::string expected;
};

// Shows the case name on failure instead of a dump of the struct's bytes.
void PrintTo(const TextBetweenCase& c, std::ostream* os) {
    *os << c.name;
}

// "#引号" as the markers receive it: GBK bytes.
const std::string kQuote = gbk("#引号");

class TextBetweenTest : public ::testing::TestWithParam<TextBetweenCase> {};

// All seven fields but the name feed this one call, so a new case needs only a new row.
TEST_P(TextBetweenTest, CutsTheExpectedBytes) {
    const auto& c = GetParam();
    EXPECT_EQ(textBetween(c.source, c.startMarker, c.endMarker, c.startPosition, c.caseSensitive),
              c.expected);
}

// The two empty markers differ: an empty start marker matches at the beginning, so "abc]def]"
// gives "abc", while an empty end marker gives nothing. In "[x\x81]y]" the byte 0x81 takes the
// following "]" as its second half, so the cut runs on to the last "]". The final row passes its
// length, 5, to keep the NUL and the "]" after it; the result is empty because the search ends at
// the NUL and never reaches that "]".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetweenTest,
    ::testing::Values(
        TextBetweenCase{"QuotePlaceholderBothMarkers", "say \"hello\" now", kQuote, kQuote, 0,
                        false, "hello"},
        TextBetweenCase{"QuotePlaceholderInsideMarker", "<a href=\"/x?y\">go</a>", "href=" + kQuote,
                        kQuote, 0, false, "/x?y"},
        TextBetweenCase{"PlaceholderWithoutQuoteInSourceFindsNothing", "say hello now", kQuote,
                        kQuote, 0, false, ""},
        TextBetweenCase{"FirstOccurrenceByDefault", "[a][b]", "[", "]", 0, false, "a"},
        TextBetweenCase{"StartPositionOneIsTheFirstByte", "[a][b]", "[", "]", 1, false, "a"},
        TextBetweenCase{"NegativeStartPositionIsTheFirstByte", "[a][b]", "[", "]", -7, false, "a"},
        TextBetweenCase{"StartPositionBeyondFirstFindsNext", "[a][b]", "[", "]", 2, false, "b"},
        TextBetweenCase{"StartPositionOnSecondMarker", "[a][b]", "[", "]", 4, false, "b"},
        TextBetweenCase{"StartPositionPastEveryMarker", "[a][b]", "[", "]", 5, false, ""},
        TextBetweenCase{"StartPositionPastTheEnd", "[a][b]", "[", "]", 100, false, ""},
        TextBetweenCase{"EmptyStartMarkerGivesTextBeforeFirstEnd", "abc]def]", "", "]", 0, false,
                        "abc"},
        TextBetweenCase{"EmptyEndMarkerGivesEmpty", "[abc]", "[", "", 0, false, ""},
        TextBetweenCase{"BothMarkersEmptyGivesEmpty", "abc", "", "", 0, false, ""},
        TextBetweenCase{"CaseFoldedByDefault", "<STRONG>5</Strong>", "<strong>", "</strong>", 0,
                        false, "5"},
        TextBetweenCase{"CaseSensitiveRejectsOtherCase", "<STRONG>5</STRONG>", "<strong>",
                        "</strong>", 0, true, ""},
        TextBetweenCase{"CaseSensitiveEndMarkerMustMatch", "<b>5</B>", "<b>", "</b>", 0, true, ""},
        TextBetweenCase{"CaseSensitiveSameCaseFound", "<b>5</b>", "<b>", "</b>", 0, true, "5"},
        TextBetweenCase{"ContentKeepsItsCase", "<b>AbC</b>", "<B>", "</B>", 0, false, "AbC"},
        TextBetweenCase{"StartMarkerMissing", "abc]", "[", "]", 0, false, ""},
        TextBetweenCase{"EndMarkerMissing", "[abc", "[", "]", 0, false, ""},
        TextBetweenCase{"EndMarkerOnlyBeforeStart", "]abc[", "[", "]", 0, false, ""},
        TextBetweenCase{"StartMarkerAtTheVeryEnd", "abc[", "[", "]", 0, false, ""},
        TextBetweenCase{"EmptySource", "", "[", "]", 0, false, ""},
        TextBetweenCase{"EmptySourceEmptyStartMarker", "", "", "]", 0, false, ""},
        TextBetweenCase{"AdjacentMarkersGiveEmpty", "x[]y", "[", "]", 0, false, ""},
        // 0x81 0x5B is one two-byte character whose second byte is "[".
        TextBetweenCase{"StartMarkerOnlyInsideTwoByteCharacter", "\x81[x]", "[", "]", 0, false, ""},
        TextBetweenCase{"StartMarkerAfterTwoByteCharacter", "\x81[x][y]", "[", "]", 0, false, "y"},
        TextBetweenCase{"EndMarkerInsideTwoByteCharacterSkipped", "[x\x81]y]", "[", "]", 0, false,
                        "x\x81]y"},
        TextBetweenCase{"GbkMarkersAndContent", gbk("余额：12.5元，谢谢"), gbk("余额："), gbk("元"),
                        0, false, "12.5"},
        TextBetweenCase{"SourceEndsAtNul", std::string("[ab\0]", 5), "[", "]", 0, false, ""}),
    vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa
