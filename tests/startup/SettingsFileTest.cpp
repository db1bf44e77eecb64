// pz.ini as the program starts with it: one file per case, run through the start-up as main()
// runs it, and the values the program then uses (the service address, the announcement of an
// SMS, the history's switches and the number board's) compared with what the file says.

#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <optional>
#include <string>

#include "app/startup/StartOptions.h"
#include "board/BoardSettings.h"
#include "tests/startup/StartupTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestText.h"

namespace vorpa {
namespace {

using testing::fakeEnvironment;
using testing::gbk;
using testing::ScratchFolder;

constexpr const char* kBuiltIn = "http://127.0.0.1:8080";

// What the program runs with.
struct Used {
    std::string serviceUrl = kBuiltIn;
    bool announceSms = true;
    bool saveHistory = true;
    int keepDays = 90;
    bool releaseOnGiveUp = true;
    bool releaseOnClose = true;
};

struct FileCase {
    const char* name;
    // The file's text in UTF-8, written in GBK; nullopt: no file.
    std::optional<std::string> fileUtf8;
    Used used;
    // Written as it is, not converted to GBK.
    bool rawBytes = false;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// Every switch and number of the file at once.
std::string everything(const char* on, const char* days, const char* eol) {
    const std::string e = eol;
    return "[提醒]" + e + "通知=" + on + e + "[历史]" + e + "保存=" + on + e + "保留天数=" + days +
           e + "[号码面板]" + e + "超时释放=" + on + e + "关闭时释放=" + on + e;
}

const Used kAllOff{.announceSms = false,
                   .saveHistory = false,
                   .keepDays = 0,
                   .releaseOnGiveUp = false,
                   .releaseOnClose = false};

const FileCase kFiles[] = {
    {"NoFile", std::nullopt, {}},
    {"EmptyFile", "", {}},
    {"OtherSectionsOnly", "[配置]\r\n默认项目=2\r\n", {}},
    {"ZeroTurnsEverySwitchOffCrlf", everything("0", "0", "\r\n"), kAllOff},
    {"ZeroTurnsEverySwitchOffLf", everything("0", "0", "\n"), kAllOff},
    {"OneLeavesEverySwitchOn", everything("1", "1", "\r\n"), {.keepDays = 1}},
    {"WordsLeaveTheDefaults", everything("off", "ten", "\r\n"), {}},
    {"DoubleZeroIsNotZero", everything("00", "030", "\n"), {.keepDays = 30}},
    {"EmptyValuesLeaveTheDefaults", everything("", "", "\r\n"), {}},
    {"BlanksAndQuotesAroundValues",
     "[提醒]\n 通知 = 0 \n[历史]\n保存=\"0\"\n保留天数= 7 \n",
     {.announceSms = false, .saveHistory = false, .keepDays = 7}},
    {"KeysOfAnotherSection", "[配置]\r\n通知=0\r\n保存=0\r\n超时释放=0\r\n", {}},
    {"OneSwitchOff", "[号码面板]\r\n超时释放=0\r\n", {.releaseOnGiveUp = false}},
    {"NegativeDaysKeepTheDefault", "[历史]\r\n保留天数=-5\r\n", {}},
    {"SignedDaysKeepTheDefault", "[历史]\r\n保留天数=+5\r\n", {}},
    {"DaysWithWordsKeepTheDefault", "[历史]\r\n保留天数=30 days\r\n", {}},
    {"LargestDays", "[历史]\r\n保留天数=999999999\r\n", {.keepDays = 999'999'999}},
    {"AboveTheRangeKeepsTheDefault", "[历史]\r\n保留天数=1000000000\r\n", {}},
    {"MoreThanNineDigitsKeepTheDefault", "[历史]\r\n保留天数=0000000030\r\n", {}},
    {"BeyondAnyIntegerKeepsTheDefault", "[历史]\r\n保留天数=99999999999999999999\r\n", {}},
    {"ServiceAddress",
     "[服务]\r\n地址 = https://sms.example.com:8443 \r\n",
     {.serviceUrl = "https://sms.example.com:8443"}},
    {"EmptyServiceAddressIsUnset", "[服务]\r\n地址=\r\n", {}},
    // The same names in UTF-8 are other bytes: such a file holds none of the settings.
    {"NamesInUtf8AreNotRead", "[提醒]\r\n通知=0\r\n[服务]\r\n地址=http://elsewhere\r\n", {}, true},
};

class SettingsFile : public ::testing::Test {
  protected:
    // Starts with `fileUtf8` in pz.ini (in GBK, or as it is with `rawBytes`); no file for
    // nullopt.
    StartPlan start(const std::optional<std::string>& fileUtf8, bool rawBytes = false) {
        if (fileUtf8) {
            std::ofstream(path, std::ios::binary) << (rawBytes ? *fileUtf8 : gbk(*fileUtf8));
        }
        return planStart({"/opt/elsewhere/vorpa-sms", "--settings", path},
                         {fakeEnvironment({{"XDG_CONFIG_HOME", scratch.path("config")}}),
                          scratch.path("bin"), kBuiltIn});
    }

    ScratchFolder scratch;
    const std::string path = scratch.path("pz.ini");
};

class SettingsFileTest : public SettingsFile, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SettingsFileTest, TheProgramRunsWithWhatTheFileSays) {
    const StartPlan plan = start(GetParam().fileUtf8, GetParam().rawBytes);
    ASSERT_FALSE(plan.exitStatus) << plan.standardError;
    const Used& want = GetParam().used;
    EXPECT_EQ(plan.settings.endpoint.baseUrl(), want.serviceUrl);
    EXPECT_EQ(plan.settings.announceSms, want.announceSms);
    EXPECT_EQ(plan.history.save, want.saveHistory);
    EXPECT_EQ(plan.history.keepDays, want.keepDays);
    const BoardSettings board = readBoardSettings(plan.fileSettings);
    EXPECT_EQ(board.releaseOnGiveUp, want.releaseOnGiveUp);
    EXPECT_EQ(board.releaseOnClose, want.releaseOnClose);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFileTest, ::testing::ValuesIn(kFiles),
                         testing::NameField());

// A host in Chinese where the address belongs ends the start; the message shows it as the user
// wrote it and names the file.
TEST_F(SettingsFile, AddressInGbkIsShownInUtf8AndRefused) {
    const StartPlan plan = start("[服务]\r\n地址=http://例子.cn\r\n");
    ASSERT_EQ(plan.exitStatus, kUsageExitStatus);
    EXPECT_EQ(plan.standardError,
              "vorpa-sms: the service address \"http://例子.cn\" from [服务] 地址 in " + path +
                  " contains a space, a control character or a non-ASCII character (write an "
                  "international host name in its xn-- form)\nTry 'vorpa-sms --help' for more "
                  "information.\n");
}

}  // namespace
}  // namespace vorpa
