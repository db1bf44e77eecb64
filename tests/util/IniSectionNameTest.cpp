// Section names whose last byte is a lead byte (or the one-byte 0x80): the "]" the writer puts
// after them must still close the name, or every save appends one more copy of the section.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/CaseName.h"
#include "util/IniFile.h"
#include "util/IniText.h"

namespace vorpa::ini {
namespace {

struct SectionCase {
    const char* name;
    std::string section;
};

void PrintTo(const SectionCase& c, std::ostream* os) {
    *os << c.name;
}

class IniSectionName : public ::testing::TestWithParam<SectionCase> {};

TEST_P(IniSectionName, WrittenSectionReadsBackAndIsNotAddedTwice) {
    const std::string& section = GetParam().section;
    const std::string once = withValue("[other]\r\nk=0\r\n", section, "k", "1");
    EXPECT_EQ(findValue(once, section, "k"), "1");
    EXPECT_EQ(findValue(once, "other", "k"), "0");
    const std::string twice = withValue(once, section, "k", "2");
    EXPECT_EQ(twice, "[other]\r\nk=0\r\n[" + section + "]\r\nk=2\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, IniSectionName,
                         ::testing::Values(SectionCase{"EndsWithLeadByte", "ab\x81"},
                                           SectionCase{"OneByte80", "\x80"},
                                           SectionCase{"EndsWith80", "\xC9\xE8\x80"},
                                           SectionCase{"BracketThenLeadByte", "]\x81"},
                                           SectionCase{"PairWithBracketTrail", "a\x81]"},
                                           SectionCase{"WholeCharacters", "\xC9\xE8\xD6\xC3"}),
                         vorpa::testing::NameField());

TEST(IniSectionName, TrailByteInsideTheLineStillDoesNotClose) {
    // "\x81]" is one character: the name goes on to the "]" that closes it.
    EXPECT_EQ(findValue("[\x81]x] ; note\nk=1\n", "\x81]x", "k"), "1");
    EXPECT_EQ(findValue("[\x81] ; note\nk=1\n", "\x81", "k"), std::nullopt);
}

TEST(IniSectionName, SavingTwiceKeepsOneSectionInTheFile) {
    namespace fs = std::filesystem;
    std::string dir = (fs::path(::testing::TempDir()) / "ini-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string path = (fs::path(dir) / "pz.ini").string();
    EXPECT_TRUE(writeIniValue(path, "ab\x81", "k", "1"));
    EXPECT_TRUE(writeIniValue(path, "ab\x81", "k", "2"));
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(content.str(), "[ab\x81]\r\nk=2\r\n");
    EXPECT_EQ(readIniValue(path, "ab\x81", "k"), "2");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vorpa::ini
