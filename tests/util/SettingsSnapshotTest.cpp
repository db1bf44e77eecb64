// The rules of the kinds of setting (util/Setting.h), on declarations of this test's own: a
// switch that is on by default and one that is off, a number with a range that does not start
// at zero, a text. tests/startup/SettingsFileTest.cpp checks the program's own keys.

#include "util/SettingsSnapshot.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/TestText.h"

namespace vorpa {
namespace {

using testing::gbk;

// pz.ini in a folder of its own, removed with it.
class ScratchFile {
  public:
    ScratchFile() {
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) / "settings-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data()) == nullptr ? std::string() : pattern;
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    std::string path() const { return folder_ + "/pz.ini"; }

  private:
    std::string folder_;
};

constexpr SwitchSetting kOnByDefault{"测试", "开", true};
constexpr SwitchSetting kOffByDefault{"测试", "关", false};
constexpr IntegerSetting kFiveToTen{"测试", "数", 7, 5, 10};
constexpr TextSetting kText{"测试", "文字"};

struct ValueCase {
    const char* name;
    std::optional<std::string> value;  // written for every key of [测试]; nullopt: no keys
    bool onByDefault;
    bool offByDefault;
    int fiveToTen;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

const ValueCase kValues[] = {
    {"Missing", std::nullopt, true, false, 7},
    {"Empty", "", true, false, 7},
    {"Zero", "0", false, false, 7},
    {"One", "1", true, true, 7},
    {"Word", "on", true, false, 7},
    {"DoubleZero", "00", true, false, 7},
    {"Lowest", "5", true, false, 5},
    {"Highest", "10", true, false, 10},
    {"BelowTheRange", "4", true, false, 7},
    {"AboveTheRange", "11", true, false, 7},
    {"LeadingZeros", "000000009", true, false, 9},
    {"Negative", "-6", true, false, 7},
    {"BlankInside", "6 6", true, false, 7},
    {"Fraction", "6.5", true, false, 7},
};

class SettingKinds : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SettingKinds, ReadByTheRuleOfTheirKind) {
    const ScratchFile scratch;
    const std::string path = scratch.path();
    std::string file = "[测试]\n";
    if (const auto& value = GetParam().value) {
        for (const char* key : {"开", "关", "数"}) {
            file += std::string(key) + "=" + *value + "\n";
        }
    }
    std::ofstream(path, std::ios::binary) << gbk(file);

    const SettingsSnapshot settings = SettingsSnapshot::read(path);
    EXPECT_EQ(settings.get(kOnByDefault), GetParam().onByDefault);
    EXPECT_EQ(settings.get(kOffByDefault), GetParam().offByDefault);
    EXPECT_EQ(settings.get(kFiveToTen), GetParam().fiveToTen);
}

INSTANTIATE_TEST_SUITE_P(Values, SettingKinds, ::testing::ValuesIn(kValues), testing::NameField());

// A text keeps its GBK bytes; the file is read once, so a later change does not show.
TEST(SettingsSnapshot, TextIsGbkAndTheFileIsReadOnce) {
    const ScratchFile scratch;
    const std::string path = scratch.path();
    std::ofstream(path, std::ios::binary) << gbk("[测试]\r\n文字 = 短信 \r\n数=8\r\n");
    const SettingsSnapshot settings = SettingsSnapshot::read(path);
    std::ofstream(path, std::ios::binary) << gbk("[测试]\r\n文字=别的\r\n数=9\r\n");

    EXPECT_EQ(settings.get(kText), gbk("短信"));
    EXPECT_EQ(settings.get(kFiveToTen), 8);
    EXPECT_EQ(SettingsSnapshot().get(kText), "");
    EXPECT_EQ(SettingsSnapshot().get(kFiveToTen), 7);
}

}  // namespace
}  // namespace vorpa
