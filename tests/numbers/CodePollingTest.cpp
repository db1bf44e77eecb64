/*
 * Checks when the polling for a code stops, what its requests carry and what the window shows
 * afterwards. The fixture joins a scripted service, a logged-in state and an in-memory window; a
 * test sets the replies, runs the polling to its end and then inspects bodies, waits and texts. A
 * wait follows each request except the 37th, and the polling decides from the SMS box, after that
 * wait, whether to go on. The onWait hook runs inside the waits, so tests use it to play the user:
 * editing, renting, starting a second polling or closing the window.
 */
#include "actions/NumberActions.h"
#include "numbers/CodePolling.h"
#include "protocol/CodeReply.h"
#include "protocol/RentalReply.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "numbers/NumberRental.h"
#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/RequestBodies.h"
#include "tests/support/TestText.h"

namespace vorpa::testing {
namespace {

const std::string kNotReceivedMessage = "还没有接收到验证码,请等待几秒后再次尝";
// Kept as UTF-8 for the scripted reply; expectations pass it through gbk(), since the window's
// texts are GBK.
const std::string kCodeUtf8 = "【示例】您的验证码是 482913";

// The login of loggedInState().
std::string releaseBody(const std::string& mobile) {
    return body::getVcodeAndReleaseMobile(mobile, "vorpa", "T0KEN");
}

std::string holdBody(const std::string& mobile, const std::string& nextPid) {
    return body::getVcodeAndHoldMobilenum(mobile, "vorpa", "T0KEN", nextPid);
}

class CodePollingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state = loggedInState(service.baseUrl());
        state->setCurrentNumber("13812345678");
        // A leftover text tells a cleared status from an untouched one: tests that end without a
        // message expect "" here.
        window.setStatusText(1, "previous status");
    }

    FakeService service;
    std::unique_ptr<AppState> state;
    InMemoryWindow window;
};

// The box is tested after the wait, so the code that comes with request 3 still costs a third
// wait.
TEST_F(CodePollingTest, CodeOnTheThirdRequestEndsAfterTheNextWait) {
    service.replySequence({"not_receive", "not_receive", kCodeUtf8});
    window.type(ControlId::编辑框_短信内容, "old SMS");

    pollVerificationCode(*state, window);

    EXPECT_EQ(service.bodies(), std::vector<std::string>(3, releaseBody("13812345678")));
    EXPECT_EQ(window.waits, std::vector<long long>(3, kTestPollWaitMs));
    // The UTF-8 reply is shown in GBK; it holds no keyword, so no message replaces the
    // polling's progress, which is cleared.
    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), gbk(kCodeUtf8));
    EXPECT_EQ(window.statusText(1), "");
}

// Here the count runs out: requests 1 to 36 are each followed by a wait, the 37th is not. The last
// reply is then turned into its status message.
TEST_F(CodePollingTest, ThirtySevenNotReceivedRepliesEndWithoutAFinalWait) {
    service.replyAlways("not_receive");

    pollVerificationCode(*state, window);

    EXPECT_EQ(service.requestCount(), 37u);
    EXPECT_EQ(window.waits.size(), 36u);
    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), "not_receive");
    EXPECT_EQ(window.statusText(1), gbk(kNotReceivedMessage));
}

// Going on needs a reply that is exactly not_receive, so the line break stops the polling after
// one request. The message lookup is looser and still finds the keyword.
TEST_F(CodePollingTest, ReplyMerelyContainingNotReceiveEndsThePolling) {
    service.replyAlways("not_receive\r\n");

    pollVerificationCode(*state, window);

    EXPECT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(window.waits.size(), 1u);
    EXPECT_EQ(window.statusText(1), gbk(kNotReceivedMessage));
}

// An empty reply differs from not_receive, so it ends the polling as a code would and overwrites
// the old SMS.
TEST_F(CodePollingTest, EmptyReplyEmptiesTheBoxAndShowsNoMessage) {
    service.replyAlways("");
    window.type(ControlId::编辑框_短信内容, "old SMS");

    pollVerificationCode(*state, window);

    EXPECT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), "");
    EXPECT_EQ(window.statusText(1), "");  // no message; the progress is cleared
}

TEST_F(CodePollingTest, KeywordReplyEndsThePollingWithItsMessage) {
    service.replySequence({"not_receive", "mobile_state_error"});

    pollVerificationCode(*state, window);

    EXPECT_EQ(service.requestCount(), 2u);
    EXPECT_EQ(window.statusText(1), gbk("手机号状态不对,立即放弃该号码"));
}

// The project ID is read anew for each request: 1001 at first, 1001 + 1 after wait 1, 1001 + 2
// after wait 2. Wait 3 types 1004, which no request carries because the code is already there.
TEST_F(CodePollingTest, HoldingSendsNextPidFromTheProjectBoxAsEditedDuringTheWaits) {
    service.replySequence({"not_receive", "not_receive", kCodeUtf8});
    window.setChecked(ControlId::选择框_接第二条, true);
    window.type(ControlId::编辑框_项目ID, "1001");
    window.onWait = [this](int wait) {
        window.type(ControlId::编辑框_项目ID, std::to_string(1001 + wait));
        // The hold choice was read at the click; unticking now changes nothing.
        window.setChecked(ControlId::选择框_接第二条, false);
    };

    pollVerificationCode(*state, window);

    EXPECT_EQ(service.bodies(), (std::vector<std::string>{holdBody("13812345678", "1001"),
                                                          holdBody("13812345678", "1002"),
                                                          holdBody("13812345678", "1003")}));
}

// The list and the polling share the SMS box. At wait 2 the list's no_data replaces not_receive
// there, so the polling takes it as its final reply: two code requests, one list request, two
// waits.
TEST_F(CodePollingTest, ReceivingListShownDuringAWaitEndsThePolling) {
    service.respond([](const std::string& body) {
        return FakeService::Reply{actionOf(body) == "getRecvingInfo" ? "no_data" : "not_receive"};
    });
    window.onWait = [this](int wait) {
        if (wait == 2) {
            showReceivingList(*state, window);
        }
    };

    pollVerificationCode(*state, window);

    const auto bodies = service.bodies();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(actionOf(bodies[2]), "getRecvingInfo");
    EXPECT_EQ(window.waits.size(), 2u);
    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), "no_data");
    EXPECT_EQ(window.statusText(1), gbk("没有数据"));
}

TEST_F(CodePollingTest, NumberRentedDuringAWaitIsSentByTheNextRequest) {
    int codeRequests = 0;
    service.respond([&codeRequests](const std::string& body) {
        if (actionOf(body) == "getMobilenum") {
            return FakeService::Reply{"13999999999|1001"};
        }
        // Counts code requests apart from the rental between them, so the first gets not_receive
        // and the second the code.
        return FakeService::Reply{++codeRequests < 2 ? "not_receive" : "code 1234"};
    });
    window.onWait = [this](int wait) {
        if (wait == 1) {
            getNumber(*state, window);
        }
    };

    pollVerificationCode(*state, window);

    const auto bodies = service.bodies();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0], releaseBody("13812345678"));
    EXPECT_EQ(actionOf(bodies[1]), "getMobilenum");
    EXPECT_EQ(bodies[2], releaseBody("13999999999"));
    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), "code 1234");
}

TEST_F(CodePollingTest, NestedPollingRunsToItsEndBeforeTheOuterOneGoesOn) {
    // Outer request, then the nested polling's two requests; the outer test then reads the
    // code the nested polling left in the box and ends without another request.
    service.replySequence({"not_receive", "not_receive", kCodeUtf8});
    std::vector<std::size_t> requestsSeenAtWait;
    window.onWait = [this, &requestsSeenAtWait](int wait) {
        // Must come before the nested call, whose waits run this same hook: recorded after it, the
        // counts would read 2, 3, 3 instead of 1, 2, 3.
        requestsSeenAtWait.push_back(service.requestCount());
        if (wait == 1) {
            pollVerificationCode(*state, window);
        }
    };

    pollVerificationCode(*state, window);

    EXPECT_EQ(service.requestCount(), 3u);
    EXPECT_EQ(requestsSeenAtWait, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), gbk(kCodeUtf8));
}

TEST_F(CodePollingTest, NestedPollingKeepsItsOwnCount) {
    // The outer polling starts a second one at its 36th wait; the second makes its own 37
    // requests, and the outer one then makes its 37th and last.
    service.replyAlways("not_receive");
    window.onWait = [this](int wait) {
        // Wait numbers run on through both pollings. The nested one has waits 37 to 72, so this
        // holds once and no third polling starts.
        if (wait == 36) {
            pollVerificationCode(*state, window);
        }
    };

    pollVerificationCode(*state, window);

    EXPECT_EQ(service.requestCount(), 36u + 37u + 1u);
    EXPECT_EQ(window.waits.size(), 36u + 36u);
}

// One moment of closing. The wait numbers run on through a nested polling, whereas lastTry counts
// within a single one.
struct CloseCase {
    const char* name;
    int nestedAtWait;  // 0: no nested polling
    int closeAtWait;
    std::size_t requests;
    int lastTry;  // the count of the polling that made the last request
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CloseCase.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class PollingWindowClosedTest : public CodePollingTest,
                                public ::testing::WithParamInterface<CloseCase> {};

// In the nested case, wait 1 follows the outer request and starts the second polling, whose two
// requests are numbers 2 and 3 overall; wait 3 then closes the window. The progress therefore
// reads 2/37 after three requests, and both pollings must return without waiting again.
TEST_P(PollingWindowClosedTest, NoFurtherRequestAndNoMessage) {
    const CloseCase& c = GetParam();
    service.replyAlways("not_receive");
    std::string statusAtClose;
    window.onWait = [this, &c, &statusAtClose](int wait) {
        if (wait == c.nestedAtWait) {
            pollVerificationCode(*state, window);
        }
        // The argument belongs to this call of the hook: when the nested polling returns into wait
        // 1, it is still 1, so the window is not closed a second time.
        if (wait == c.closeAtWait) {
            statusAtClose = window.statusText(1);
            window.close();
        }
    };

    pollVerificationCode(*state, window);

    EXPECT_EQ(service.requestCount(), c.requests);
    EXPECT_EQ(window.waits.size(), static_cast<std::size_t>(c.closeAtWait));
    // The last request's progress stays: nothing is written once the window is gone.
    EXPECT_EQ(statusAtClose, gbk("等待短信 ") + std::to_string(c.lastTry) + "/37");
    EXPECT_EQ(window.statusText(1), statusAtClose);
    EXPECT_TRUE(window.announcements.empty());
}

INSTANTIATE_TEST_SUITE_P(Closes, PollingWindowClosedTest,
                         ::testing::Values(CloseCase{"DuringTheSecondWait", 0, 2, 2, 2},
                                           CloseCase{"DuringANestedPollingsWait", 1, 3, 3, 2}),
                         vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa::testing
