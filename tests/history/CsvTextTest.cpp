// The one CSV writer of the history: fields quoted where a reader would split them, and no
// field that a spreadsheet would run as a formula; lines as spreadsheets or scripts want them.

#include <gtest/gtest.h>

#include <string>

#include "history/CsvText.h"
#include "tests/support/CaseName.h"

namespace vorpa {
namespace {

struct FieldCase {
    std::string name;
    std::string value;
    std::string field;
};

const FieldCase kFields[] = {
    {"plain", "微信注册", "微信注册"},
    {"empty", "", ""},
    {"comma", "a,b", "\"a,b\""},
    {"quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
    {"line break", "a\r\nb", "\"a\r\nb\""},
    {"formula", "=1+2", "'=1+2"},
    {"plus", "+86", "'+86"},
    {"minus", "-1", "'-1"},
    {"at", "@SUM(A1)", "'@SUM(A1)"},
    {"tab", "\tx", "'\tx"},
    {"carriage return", "\r=1+1", "\"'\r=1+1\""},
    {"formula with comma", "=a,b", "\"'=a,b\""},
    {"formula with quotes", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
    {"outer space", " x", "\" x\""},
    {"trailing space", "x ", "\"x \""},
    {"sign inside", "1-2", "1-2"},
};

class CsvFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvFieldTest, QuotesAndGuards) {
    EXPECT_EQ(csvField(GetParam().value), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(Fields, CsvFieldTest, ::testing::ValuesIn(kFields), testing::NameField());

TEST(CsvTextTest, SpreadsheetsGetAByteOrderMarkAndCrLfScriptsNeither) {
    const CsvStyle spreadsheet{.byteOrderMark = true, .crlf = true};
    EXPECT_EQ(csvHeading({"时间", "号码"}, spreadsheet), "\xEF\xBB\xBF时间,号码\r\n");
    EXPECT_EQ(csvLine({"a", "-1", "x,y"}, spreadsheet), "a,'-1,\"x,y\"\r\n");
    EXPECT_EQ(csvHeading({"time", "number"}, {}), "time,number\n");
    EXPECT_EQ(csvLine({"", "+1", ""}, {}), ",'+1,\n");
}

}  // namespace
}  // namespace vorpa
