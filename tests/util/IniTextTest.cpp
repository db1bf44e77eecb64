// INI text rules: finding a value and changing one without touching any other line.

#include "tests/support/CaseName.h"
#include "util/IniText.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>

#include "util/Encoding.h"

namespace vorpa::ini {
namespace {

// One lookup: findValue runs on content with section and key, and the answer must equal expected.
// std::nullopt means there is no such value, which is a different answer from "", the value of a
// key with nothing after its "=" (EmptyValue).
struct FindCase {
    const char* name;
    std::string content;
    std::string section;
    std::string key;
    std::optional<std::string> expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FindCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class IniFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(IniFind, FindsFirstMatchingValue) {
    const FindCase& c = GetParam();
    const auto value = findValue(c.content, c.section, c.key);
    // Presence is compared first and a mismatch ends the test, so both optionals can be
    // dereferenced below: once value is set, expected is set too.
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    if (value) {
        EXPECT_EQ(*value, *c.expected);
    }
}

// The search ends with the first section of the given name: in FirstSectionWinsEvenWithoutKey the
// second [s] holds k=2, yet the answer is std::nullopt. In BlanksTrimmed the line " \t k \t=  v w
// \t" gives the key "k" and the value "v w", as only the outer blanks go.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFind,
    ::testing::Values(
        FindCase{"Plain", "[s]\nk=v\n", "s", "k", "v"},
        FindCase{"Crlf", "[s]\r\nk=v\r\n", "s", "k", "v"},
        FindCase{"LastLineWithoutNewline", "[s]\r\nk=v", "s", "k", "v"},
        FindCase{"BlanksTrimmed", "  [ s ]  \n \t k \t=  v w \t\n", "s", "k", "v w"},
        FindCase{"BlanksAroundGivenNames", "[s]\nk=v\n", " s ", "\tk ", "v"},
        FindCase{"NamesIgnoreAsciiCase", "[SeCtion]\nKEY=v\n", "section", "key", "v"},
        FindCase{"EmptyValue", "[s]\nk=\n", "s", "k", ""},
        FindCase{"ValueKeepsEquals", "[s]\nk=a=b\n", "s", "k", "a=b"},
        FindCase{"MissingSection", "[t]\nk=v\n", "s", "k", std::nullopt},
        FindCase{"MissingKey", "[s]\nj=v\n", "s", "k", std::nullopt},
        FindCase{"KeyInOtherSection", "[s]\n[t]\nk=v\n", "s", "k", std::nullopt},
        FindCase{"KeyBeforeAnySection", "k=v\n[s]\n", "s", "k", std::nullopt},
        FindCase{"FirstSectionWins", "[s]\nk=1\n[s]\nk=2\n", "s", "k", "1"},
        FindCase{"FirstSectionWinsEvenWithoutKey", "[s]\n[s]\nk=2\n", "s", "k", std::nullopt},
        FindCase{"FirstKeyWins", "[s]\nk=1\nk=2\n", "s", "k", "1"},
        FindCase{"CommentIsNoKey", "[s]\n;k=1\nk=2\n", "s", "k", "2"},
        FindCase{"LineWithoutEqualsIsNoKey", "[s]\nk\nk=2\n", "s", "k", "2"},
        FindCase{"GbkNames", "[\xC5\xE4\xD6\xC3]\r\n\xC4\xAC\xC8\xCF\xCF\xEE\xC4\xBF=3\r\n",
                 "\xC5\xE4\xD6\xC3", "\xC4\xAC\xC8\xCF\xCF\xEE\xC4\xBF", "3"},
        // Trail bytes that look like letters or brackets are part of their character.
        FindCase{"TrailBytesDoNotFold", "[\x81\x41]\nk=v\n", "\x81\x61", "k", std::nullopt},
        // A "]" ending the line closes the name even after a lead byte: that is how the name
        // "\x81" is written. Inside the line it stays a trail byte (IniSectionNameTest).
        FindCase{"LineEndingBracketClosesAfterLeadByte", "[\x81\x5D\nk=v\n", "\x81", "k", "v"},
        FindCase{"TrailByteBracketInName", "[\x81\x5D]\nk=v\n", "\x81\x5D", "k", "v"},
        // One pair of the same quote around the value is dropped, after the blanks.
        FindCase{"DoubleQuotesDropped", "[s]\nk=\"2\"\n", "s", "k", "2"},
        FindCase{"SingleQuotesDropped", "[s]\nk='2'\n", "s", "k", "2"},
        FindCase{"QuotesInsideBlanks", "[s]\nk= \t\"2\"  \r\n", "s", "k", "2"},
        FindCase{"BlanksInsideQuotesKept", "[s]\nk=\" 2 \"\n", "s", "k", " 2 "},
        FindCase{"OnlyOnePairDropped", "[s]\nk=\"\"2\"\"\n", "s", "k", "\"2\""},
        FindCase{"EmptyQuotes", "[s]\nk=\"\"\n", "s", "k", ""},
        FindCase{"LoneQuoteKept", "[s]\nk=\"\n", "s", "k", "\""},
        FindCase{"UnclosedQuoteKept", "[s]\nk=\"2\n", "s", "k", "\"2"},
        FindCase{"DifferentQuotesKept", "[s]\nk=\"2'\n", "s", "k", "\"2'"},
        FindCase{"QuotesInsideKept", "[s]\nk=a\"2\"\n", "s", "k", "a\"2\""},
        FindCase{"QuotedGbk", "[s]\nk=\"\xD6\xD0\"\n", "s", "k", "\xD6\xD0"}),
    vorpa::testing::NameField());

// One change: withValue sets key in section to value, and the whole text it returns must equal
// expected, so a changed byte on any other line fails the case too.
struct WriteCase {
    const char* name;
    std::string content;
    std::string section;
    std::string key;
    std::string value;
    std::string expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyThatValue) {
    const WriteCase& c = GetParam();
    const std::string result = withValue(c.content, c.section, c.key, c.value);
    EXPECT_EQ(result, c.expected);
    // Reading back ties the two functions together: names that withValue writes or keeps must be
    // names that findValue finds. The values in the table have no outer blanks or quotes, which
    // findValue would strip.
    EXPECT_EQ(findValue(result, c.section, c.key), c.value);
}

// A replaced value keeps the ending its line had, even none ("k=1" becomes "k=2"), while an added
// line ends in \r\n whatever its neighbours use. A new key goes after the last filled line of its
// section, so with "j=1" and two empty lines it lands before the empty ones. If the line before an
// added one has no ending, it gets \r\n first, or the two would run together.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"EmptyText", "", "s", "k", "1", "[s]\r\nk=1\r\n"},
        WriteCase{"GivenNamesTrimmed", "", " s\t", " k ", "1", "[s]\r\nk=1\r\n"},
        WriteCase{"ReplaceValueKeepsLineEnding", "[a]\nx=1\n[s]\r\nk=5\r\n; note\n", "s", "k", "12",
                  "[a]\nx=1\n[s]\r\nk=12\r\n; note\n"},
        WriteCase{"ReplaceKeepsSpellingAndBlanksBeforeValue", "[S]\n  K =  old  \n", "s", "k",
                  "new", "[S]\n  K =new\n"},
        WriteCase{"ReplaceLastLineWithoutNewline", "[s]\nk=1", "s", "k", "2", "[s]\nk=2"},
        WriteCase{"NewKeyAfterLastFilledLine", "[s]\nj=1\n\n\n[t]\nx=2\n", "s", "k", "3",
                  "[s]\nj=1\nk=3\r\n\n\n[t]\nx=2\n"},
        WriteCase{"NewKeyAfterLastLineWithoutNewline", "[s]\nj=1", "s", "k", "3",
                  "[s]\nj=1\r\nk=3\r\n"},
        WriteCase{"NewKeyInEmptySection", "[s]\n[t]\n", "s", "k", "3", "[s]\nk=3\r\n[t]\n"},
        WriteCase{"NewSectionAtEnd", "; top\n[t]\nx=2\n", "s", "k", "3",
                  "; top\n[t]\nx=2\n[s]\r\nk=3\r\n"},
        WriteCase{"NewSectionAfterLastLineWithoutNewline", "[t]\nx=2", "s", "k", "3",
                  "[t]\nx=2\r\n[s]\r\nk=3\r\n"},
        WriteCase{"OnlyFirstMatchingSectionChanges", "[s]\nk=1\n[s]\nk=2\n", "S", "K", "9",
                  "[s]\nk=9\n[s]\nk=2\n"},
        WriteCase{"GbkValue", "[s]\nk=1\n", "s", "k", "\xC3\xBB\xD3\xD0",
                  "[s]\nk=\xC3\xBB\xD3\xD0\n"}),
    vorpa::testing::NameField());

TEST(IniSameName, FoldsAsciiLettersOnly) {
    EXPECT_TRUE(sameName("Key", "kEY"));
    EXPECT_FALSE(sameName("key", "keys"));
    EXPECT_TRUE(sameName("\xC5\xE4\xD6\xC3", "\xC5\xE4\xD6\xC3"));
    // 0x41 and 0x61 are "A" and "a" only as bytes of their own. After the lead byte 0x81 they are
    // trail bytes of two different characters, which folding byte by byte would make equal.
    EXPECT_FALSE(sameName("\x81\x41", "\x81\x61"));
    EXPECT_TRUE(sameName("", ""));
}

}  // namespace
}  // namespace vorpa::ini
