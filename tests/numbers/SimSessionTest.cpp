// The number commands against vorpa-sim: real rentals, SMS that arrive after a delay, releases
// and blacklists kept by the service.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "account/Login.h"
#include "actions/AccountActions.h"
#include "actions/NumberActions.h"
#include "numbers/CodePolling.h"
#include "numbers/NumberRelease.h"
#include "numbers/NumberRental.h"
#include "protocol/CodeReply.h"
#include "protocol/ReleaseReply.h"
#include "protocol/RentalReply.h"
#include "sim/SimServer.h"
#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestText.h"
#include "util/Text.h"

namespace vorpa::testing {
namespace {

using namespace std::chrono_literals;

bool isElevenDigits(const std::string& s) {
    return s.size() == 11 && s.find_first_not_of("0123456789") == std::string::npos;
}

sim::SimOptions simOptions(std::chrono::milliseconds smsDelay, int maxNumbers = 5) {
    sim::SimOptions options;
    options.smsDelay = smsDelay;
    options.maxNumbers = maxNumbers;
    return options;
}

class SimSessionTest : public ::testing::Test {
  protected:
    void startSim(sim::SimOptions options) {
        server = std::make_unique<sim::SimServer>(std::move(options));
        ASSERT_GT(server->start(), 0);
        // The polling waits 30 ms; the SMS below arrive after 150 ms, well inside 37 requests.
        state = loggedInState(server->baseUrl(), 30);
        ASSERT_TRUE(login(*state, "vorpa", "vorpa123"));
        window.type(ControlId::编辑框_项目ID, "1001");
    }

    // The simulator's SMS comes in real time, `smsDelay` after the rental, while the in-memory
    // window's waits take none: from now on they last until the SMS is due, as the program's
    // own waits would have.
    void waitsLastUntilTheSmsIsDue(std::chrono::milliseconds smsDelay) {
        const auto due = std::chrono::steady_clock::now() + smsDelay;
        window.onWait = [due](int) { std::this_thread::sleep_until(due); };
    }

    std::unique_ptr<sim::SimServer> server;
    std::unique_ptr<AppState> state;
    InMemoryWindow window;
};

TEST_F(SimSessionTest, RentPollUntilTheCodeArrivesThenRelease) {
    startSim(simOptions(150ms));
    window.setChecked(ControlId::选择框_自动复制手机号, true);

    getNumber(*state, window);
    const std::string number = window.editText(ControlId::编辑框_手机号码);
    ASSERT_TRUE(isElevenDigits(number)) << number;
    EXPECT_EQ(state->currentNumber(), number);
    EXPECT_EQ(window.clipboard, number);
    EXPECT_EQ(window.statusText(1), gbk("手机号已自动复制到剪贴板"));

    // Keep the number for a second SMS, so that it can be released afterwards.
    window.setChecked(ControlId::选择框_接第二条, true);
    waitsLastUntilTheSmsIsDue(150ms);
    pollVerificationCode(*state, window);
    EXPECT_FALSE(window.waits.empty());
    const std::string sms = window.editText(ControlId::编辑框_短信内容);
    EXPECT_NE(text::find(sms, gbk("【腾讯科技】验证码")), -1) << localToUtf8(sms);
    EXPECT_EQ(server->heldNumbers("vorpa"), std::vector<std::string>{number});

    releaseNumber(*state, window);
    EXPECT_EQ(window.statusText(1), gbk("当前号码已成功释放"));
    EXPECT_EQ(window.editText(ControlId::编辑框_手机号码), "");
    EXPECT_TRUE(server->heldNumbers("vorpa").empty());

    // Nothing is held any more: both release commands report that.
    releaseAllNumbers(*state, window);
    EXPECT_EQ(window.statusText(1), gbk("无需释放,当前已无号码可释放"));
}

TEST_F(SimSessionTest, CodeWithoutHoldingReleasesTheNumber) {
    startSim(simOptions(150ms));

    getNumber(*state, window);
    waitsLastUntilTheSmsIsDue(150ms);
    pollVerificationCode(*state, window);

    EXPECT_NE(text::find(window.editText(ControlId::编辑框_短信内容), gbk("验证码")), -1);
    EXPECT_TRUE(server->heldNumbers("vorpa").empty());
    releaseNumber(*state, window);
    EXPECT_EQ(window.statusText(1), gbk("无需释放,当前已无号码可释放"));
}

TEST_F(SimSessionTest, ReceivingListNamesTheHeldNumbers) {
    startSim(simOptions(10s));
    getNumber(*state, window);
    const std::string number = state->currentNumber();

    showReceivingList(*state, window);

    EXPECT_EQ(text::find(window.editText(ControlId::编辑框_短信内容), number + "|1001|"), 1);
    releaseAllNumbers(*state, window);
    EXPECT_EQ(window.statusText(1), gbk("已成功释放所有号码"));
}

TEST_F(SimSessionTest, BlacklistedNumberIsNeverRentedAgainUntilTheListIsCleared) {
    // Room to hold every number of the demo pool at once.
    startSim(simOptions(10s, static_cast<int>(sim::demoData().numbers.size())));
    getNumber(*state, window);
    const std::string blocked = state->currentNumber();
    ASSERT_TRUE(isElevenDigits(blocked));

    blacklistNumber(*state, window);
    EXPECT_EQ(window.statusText(1), gbk("加黑成功"));
    EXPECT_EQ(window.editText(ControlId::编辑框_手机号码), "");

    // Rent until the pool is exhausted: every other number comes, the blocked one never.
    std::set<std::string> rented;
    for (;;) {
        getNumber(*state, window);
        const std::string shown = window.editText(ControlId::编辑框_手机号码);
        if (!isElevenDigits(shown)) {
            EXPECT_EQ(shown, "no_data");
            break;
        }
        ASSERT_NE(shown, blocked);
        ASSERT_TRUE(rented.insert(shown).second) << shown << " rented twice";
    }
    EXPECT_FALSE(rented.empty());

    clearBlacklist(*state, window);
    EXPECT_EQ(window.statusText(1), gbk("清空成功"));
    getNumber(*state, window);
    EXPECT_EQ(window.editText(ControlId::编辑框_手机号码), blocked);

    // A second clear finds nothing to clear.
    clearBlacklist(*state, window);
    EXPECT_EQ(window.statusText(1), gbk("清空失败"));
}

}  // namespace
}  // namespace vorpa::testing
