// What the code polling does around an arrived SMS: the progress in the status bar, the one
// announcement per arrival the moment its reply lands, and the pz.ini switch that turns
// announcing off.

#include "actions/NumberActions.h"
#include "numbers/SmsArrival.h"
#include "protocol/CodeReply.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <ostream>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "numbers/CodePolling.h"
#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "util/SettingsSnapshot.h"
#include "util/SettingsTable.h"

namespace vorpa::testing {
namespace {

const std::string kNumber = "13812345678";
const std::string kSmsUtf8 = "【示例】您的验证码是 482913，5分钟内有效";
const std::string kOtherSmsUtf8 = "【示例】您的验证码是 730055，5分钟内有效";

std::string progress(int request) {
    return gbk("等待短信 ") + std::to_string(request) + "/37";
}

InMemoryWindow::Announcement announced(const std::string& smsUtf8, const std::string& code) {
    return {gbk(smsUtf8), code};
}

class SmsArrivalTest : public ::testing::Test {
  protected:
    void SetUp() override { useState(true); }

    void useState(bool announce) {
        AppSettings settings = testSettings(service.baseUrl(), {.pollWaitMs = kTestPollWaitMs});
        settings.announceSms = announce;
        state = std::make_unique<AppState>(std::move(settings));
        state->acceptLogin({"vorpa", "T0KEN"});
        state->setCurrentNumber(kNumber);
        window.setStatusText(1, "previous status");
    }

    FakeService service;
    std::unique_ptr<AppState> state;
    InMemoryWindow window;
};

TEST_F(SmsArrivalTest, ProgressCountsTheTriesAndGoesWhenTheSmsLands) {
    service.replySequence({"not_receive", "not_receive", kSmsUtf8});
    std::vector<std::string> statusAtWait;
    std::vector<std::size_t> announcedAtWait;
    window.onWait = [&](int) {
        statusAtWait.push_back(window.statusText(1));
        announcedAtWait.push_back(window.announcements.size());
    };

    pollVerificationCode(*state, window);

    // The wait after the SMS still comes (the polling keeps its rule), but under no "waiting"
    // and with the notice already out.
    EXPECT_EQ(statusAtWait, (std::vector<std::string>{progress(1), progress(2), ""}));
    EXPECT_EQ(announcedAtWait, (std::vector<std::size_t>{0, 0, 1}));
    EXPECT_EQ(window.statusText(1), "");
    EXPECT_EQ(window.announcements,
              (std::vector<InMemoryWindow::Announcement>{announced(kSmsUtf8, "482913")}));
}

// The code hook hears of each arrival once, with the window's project, announced or not; a
// second polling that ends with the same SMS tells it nothing new.
TEST_F(SmsArrivalTest, TheCodeHookHearsEachArrivalOnceWhetherAnnouncedOrNot) {
    for (const bool announce : {true, false}) {
        SCOPED_TRACE(announce);
        useState(announce);
        window.announcements.clear();
        window.setEditText(ControlId::编辑框_项目ID, "1001");
        std::vector<std::vector<std::string>> heard;
        state->codeArrived = [&heard](std::string_view number, std::string_view code,
                                      std::string_view sms, std::string_view project) {
            heard.push_back(
                {std::string(number), std::string(code), std::string(sms), std::string(project)});
        };
        service.replySequence({"not_receive", kSmsUtf8, kSmsUtf8});
        pollVerificationCode(*state, window);
        pollVerificationCode(*state, window);
        const std::vector<std::vector<std::string>> once = {
            {kNumber, "482913", gbk(kSmsUtf8), "1001"}};
        EXPECT_EQ(heard, once);
        EXPECT_EQ(window.announcements.size(), announce ? 1u : 0u);
    }
}

TEST_F(SmsArrivalTest, KeywordReplyKeepsTheProgressUntilThePollingEnds) {
    service.replySequence({"not_receive", "mobile_state_error"});
    std::vector<std::string> statusAtWait;
    window.onWait = [&](int) { statusAtWait.push_back(window.statusText(1)); };

    pollVerificationCode(*state, window);

    EXPECT_EQ(statusAtWait, (std::vector<std::string>{progress(1), progress(2)}));
    EXPECT_EQ(window.statusText(1), gbk("手机号状态不对,立即放弃该号码"));
}

TEST_F(SmsArrivalTest, SmsOnTheLastRequestIsAnnouncedWithoutAWait) {
    std::vector<std::string> replies(36, "not_receive");
    replies.push_back(kSmsUtf8);
    service.replySequence(replies);

    pollVerificationCode(*state, window);

    EXPECT_EQ(window.waits.size(), 36u);
    EXPECT_EQ(window.statusText(1), "");
    EXPECT_EQ(window.announcements.size(), 1u);
}

// Endings that announce nothing, with what the status bar shows afterwards.
struct SilentCase {
    const char* name;
    std::vector<std::string> replies;
    std::string statusUtf8;
};

void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << c.name;
}

class SilentEnding : public SmsArrivalTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentEnding, AnnouncesNothing) {
    service.replySequence(GetParam().replies);

    pollVerificationCode(*state, window);

    EXPECT_TRUE(window.announcements.empty());
    EXPECT_EQ(window.statusText(1), gbk(GetParam().statusUtf8));
}

INSTANTIATE_TEST_SUITE_P(Endings, SilentEnding,
                         ::testing::Values(SilentCase{"ThirtySevenNotReceived",
                                                      {"not_receive"},
                                                      "还没有接收到验证码,请等待几秒后再次尝"},
                                           SilentCase{"NotReceivedWithALineBreak",
                                                      {"not_receive\r\n"},
                                                      "还没有接收到验证码,请等待几秒后再次尝"},
                                           SilentCase{"Keyword",
                                                      {"not_receive", "mobile_state_error"},
                                                      "手机号状态不对,立即放弃该号码"},
                                           SilentCase{"EmptyReply", {"not_receive", ""}, ""}),
                         vorpa::testing::NameField());

TEST_F(SmsArrivalTest, SwitchedOffAnnouncesNothing) {
    useState(false);
    service.replyAlways(kSmsUtf8);

    pollVerificationCode(*state, window);

    EXPECT_TRUE(window.announcements.empty());
    EXPECT_EQ(window.statusText(1), "");  // the progress still goes
}

TEST_F(SmsArrivalTest, ClosingTheWindowAfterTheSmsLandedKeepsItsOneNotice) {
    service.replyAlways(kSmsUtf8);
    window.onWait = [this](int) { window.close(); };

    pollVerificationCode(*state, window);

    EXPECT_EQ(window.announcements.size(), 1u);
}

TEST_F(SmsArrivalTest, ClosingTheWindowBeforeTheSmsLandsAnnouncesNothing) {
    service.replySequence({"not_receive", kSmsUtf8});
    window.onWait = [this](int) { window.close(); };

    pollVerificationCode(*state, window);

    EXPECT_TRUE(window.announcements.empty());
    EXPECT_EQ(service.requestCount(), 1u);
}

TEST_F(SmsArrivalTest, TextReplacedAfterTheSmsLandedTakesNothingBack) {
    // The SMS came and was announced; a command run during the wait then put another text into
    // the box, which ends the polling as before.
    service.replyAlways(kSmsUtf8);
    window.onWait = [this](int) { window.setEditText(ControlId::编辑框_短信内容, "13800000000"); };

    pollVerificationCode(*state, window);

    EXPECT_EQ(window.announcements.size(), 1u);
    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), "13800000000");
}

TEST_F(SmsArrivalTest, MessageOfACommandRunDuringTheLastWaitStays) {
    service.replyAlways(kSmsUtf8);
    window.onWait = [this](int) { window.setStatusText(1, gbk("当前号码已成功释放")); };

    pollVerificationCode(*state, window);

    EXPECT_EQ(window.statusText(1), gbk("当前号码已成功释放"));
    EXPECT_EQ(window.announcements.size(), 1u);
}

// A second polling started during a wait of the first: however the two end, each arrival is
// announced once.
struct NestedCase {
    const char* name;
    std::vector<std::string> replies;  // outer request, then the nested polling's
    std::size_t announcements;
};

void PrintTo(const NestedCase& c, std::ostream* os) {
    *os << c.name;
}

class NestedPolling : public SmsArrivalTest, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(NestedPolling, AnnouncesEachArrivalOnce) {
    service.replySequence(GetParam().replies);
    window.onWait = [this](int wait) {
        if (wait == 1) {
            pollVerificationCode(*state, window);
        }
    };

    pollVerificationCode(*state, window);

    EXPECT_EQ(window.announcements.size(), GetParam().announcements);
    EXPECT_EQ(window.statusText(1), "");
}

INSTANTIATE_TEST_SUITE_P(
    Pollings, NestedPolling,
    ::testing::Values(
        // The nested polling gets the SMS; the outer one ends on the box it left.
        NestedCase{"NestedGetsTheSms", {"not_receive", "not_receive", kSmsUtf8}, 1},
        // Both get the same SMS (a number kept for a second message answers it again).
        NestedCase{"BothGetTheSameSms", {kSmsUtf8, kSmsUtf8}, 1},
        // The outer polling got one SMS, the nested one the next: two arrivals, each told.
        NestedCase{"NestedGetsTheNextSms", {kSmsUtf8, kOtherSmsUtf8}, 2}),
    vorpa::testing::NameField());

TEST_F(SmsArrivalTest, TheSameSmsPolledAgainIsNotAnnouncedAgain) {
    service.replyAlways(kSmsUtf8);

    pollVerificationCode(*state, window);
    pollVerificationCode(*state, window);
    state->setCurrentNumber("13900000000");  // a new number's SMS is a new arrival
    pollVerificationCode(*state, window);

    EXPECT_EQ(window.announcements.size(), 2u);
}

TEST_F(SmsArrivalTest, CodeIsLookedForOutsideTheRentedNumber) {
    service.replyAlways("【银行】尾号5678的账户动态口令 305917");
    state->setCurrentNumber("13812345678");

    pollVerificationCode(*state, window);

    ASSERT_EQ(window.announcements.size(), 1u);
    EXPECT_EQ(window.announcements[0].code, "305917");
}

// The pz.ini switch: [提醒] 通知.
struct SwitchCase {
    const char* name;
    std::optional<std::string> iniUtf8;  // nullopt: no pz.ini
    bool on;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class AnnouncementSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(AnnouncementSwitch, OnlyZeroTurnsItOff) {
    std::string folder = (std::filesystem::path(::testing::TempDir()) / "notice-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/pz.ini";
    if (GetParam().iniUtf8) {
        std::ofstream(path, std::ios::binary) << gbk(*GetParam().iniUtf8);
    }

    EXPECT_EQ(SettingsSnapshot::read(path).get(setting::kSmsNotice), GetParam().on);

    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AnnouncementSwitch,
    ::testing::Values(SwitchCase{"NoFile", std::nullopt, true},
                      SwitchCase{"NoSection", "[配置]\r\n默认项目=2\r\n", true},
                      SwitchCase{"Zero", "[配置]\r\n默认项目=2\r\n[提醒]\r\n通知=0\r\n", false},
                      SwitchCase{"ZeroWithBlanks", "[提醒]\n 通知 = 0 \n", false},
                      SwitchCase{"One", "[提醒]\r\n通知=1\r\n", true},
                      SwitchCase{"Empty", "[提醒]\r\n通知=\r\n", true},
                      SwitchCase{"Word", "[提醒]\r\n通知=off\r\n", true},
                      SwitchCase{"DoubleZero", "[提醒]\r\n通知=00\r\n", true},
                      SwitchCase{"OtherSection", "[配置]\r\n通知=0\r\n", true}),
    vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa::testing
