// A lapsed login renewed once from the password typed in this run, against a scripted service
// whose tokens lapse: the request goes on with the new token, a second "not_login" in a row
// stops renewing, and the number board run from the command line needs one login for all its
// numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "actions/AccountActions.h"
#include "actions/LoginRenewal.h"
#include "actions/NumberActions.h"
#include "actions/SentLogin.h"
#include "board/BoardRunner.h"
#include "board/NumberBoard.h"
#include "tests/support/LapsingService.h"
#include "tests/support/TestSettings.h"

using namespace vorpa;
using namespace vorpa::testing;

namespace {

constexpr const char* kNumber = "13900001001";

// A status of 0 stands for a request that got no answer; the test derives `completed` from it.
struct ReplyCase {
    const char* name;
    std::string text;
    long status;
    bool lapsed;
};

class AnswersNotLogin : public ::testing::TestWithParam<ReplyCase> {};

// Blanks and line ends around the keyword are ignored and the HTTP status plays no part, so
// "not_login\r\n" with 200 and "not_login" with 500 both count as a lapse. Other text beside it
// does not: an SMS that happens to contain the word must be kept as an SMS, not answered with a
// new login.
TEST_P(AnswersNotLogin, OnlyTheBareKeyword) {
    ServiceReply reply;
    reply.text = GetParam().text;
    reply.status = GetParam().status;
    reply.completed = GetParam().status != 0;
    EXPECT_EQ(answersNotLogin(reply), GetParam().lapsed);
}

INSTANTIATE_TEST_SUITE_P(Replies, AnswersNotLogin,
                         ::testing::Values(ReplyCase{"Bare", "not_login", 200, true},
                                           ReplyCase{"WithLineEnd", "not_login\r\n", 200, true},
                                           ReplyCase{"WithBlanksBefore", " \tnot_login", 200, true},
                                           ReplyCase{"ErrorStatusNamingIt", "not_login", 500, true},
                                           ReplyCase{"InsideAnSms", "验证码 1234 not_login", 200,
                                                     false},
                                           ReplyCase{"WithTextAfter", "not_login;", 200, false},
                                           ReplyCase{"OtherKeyword", "not_receive", 200, false},
                                           ReplyCase{"UpperCase", "NOT_LOGIN", 200, false},
                                           ReplyCase{"NoAnswer", "", 0, false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

struct BodyCase {
    const char* name;
    std::string body;
    std::string replaced;
};

class LoginReplaced : public ::testing::TestWithParam<BodyCase> {};

// The new token holds &, = and %, which would split or corrupt a form body if written raw, so it
// must arrive as n%26w%3Dt%25. Field names are matched whole: author_uid keeps its value, and
// "token" as the value of note is left alone. Field order stays, and a body without login fields
// gains none.
TEST_P(LoginReplaced, OnlyUidAndTokenChange) {
    EXPECT_EQ(withLoginReplaced(GetParam().body, {"vorpa", "n&w=t%"}), GetParam().replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, LoginReplaced,
    ::testing::Values(
        BodyCase{"TokenThenUid", "action=getVcodeAndReleaseMobile&token=old&uid=vorpa&mobile=1",
                 "action=getVcodeAndReleaseMobile&token=n%26w%3Dt%25&uid=vorpa&mobile=1"},
        BodyCase{"EncodedValuesKept", "action=x&uid=vorpa&token=a%26b&author_uid=%25",
                 "action=x&uid=vorpa&token=n%26w%3Dt%25&author_uid=%25"},
        BodyCase{"FieldWithoutValue", "action=x&flag&token=old",
                 "action=x&flag&token=n%26w%3Dt%25"},
        BodyCase{"NoLoginFields", "action=getAllProjectToBind", "action=getAllProjectToBind"},
        BodyCase{"TokenNamedInAValue", "action=x&note=token&token=old",
                 "action=x&note=token&token=n%26w%3Dt%25"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(SentLogin, ReadsTheFieldsAsSent) {
    // Values stay percent-encoded as they were sent, so v%26x is not turned into v&x, and the
    // first of two uid fields wins.
    const SentLogin sent = sentLoginOf("action=a&uid=v%26x&token=t%3D1&uid=second");
    EXPECT_EQ(sent.action, "a");
    EXPECT_EQ(sent.userId, "v%26x");
    EXPECT_EQ(sent.token, "t%3D1");
    // A body without a token gives no value, which differs from a token sent empty.
    EXPECT_FALSE(sentLoginOf("action=getAllProjectToBind").token.has_value());
}

class LapsedLogin : public ::testing::Test {
  protected:
    LapsedLogin() : state(testSettings(service.service.baseUrl(), {.pollWaitMs = 5})) {}

    // A failed ASSERT here leaves only this helper; the calling test runs on.
    void logIn() { ASSERT_TRUE(login(state, LapsingService::kAccount, LapsingService::kPassword)); }
    std::string askForCode() {
        state.setCurrentNumber(kNumber);
        return requestCode(state, AfterCode::Release, "");
    }

    // Must stay declared before `state`, whose settings take the base URL of the running service.
    LapsingService service;
    AppState state;
};

TEST_F(LapsedLogin, IsRenewedOnceAndTheRequestGoesOn) {
    service.pollsBeforeSms = 0;
    logIn();
    service.lapseTokens(1);
    EXPECT_EQ(askForCode(), LapsingService::smsFor(kNumber));
    // The second code request proves that the caller gets the SMS from the repeated request,
    // without asking again itself.
    EXPECT_EQ(service.actions(), (std::vector<std::string>{"loginIn", "getVcodeAndReleaseMobile",
                                                           "loginIn", "getVcodeAndReleaseMobile"}));
    EXPECT_EQ(state.login().token, "tok2");
    EXPECT_FALSE(state.keptLogin.stopped());
}

TEST_F(LapsedLogin, SecondNotLoginInARowStopsRenewing) {
    logIn();
    // With -1 the lapsing does not end, so the renewed token is turned down as well.
    service.lapseTokens(-1);
    EXPECT_EQ(askForCode(), "not_login");
    ASSERT_TRUE(state.keptLogin.stopped());
    EXPECT_EQ(state.keptLogin.lastStop(), RenewalStop::NotLoginAgain);
    // The typed login and one renewal.
    EXPECT_EQ(service.count("loginIn"), 2u);
    // Stopped: the next lapse is not renewed.
    EXPECT_EQ(askForCode(), "not_login");
    EXPECT_EQ(service.count("loginIn"), 2u);
    // Counts the stops, not the requests made while stopped: the second askForCode adds none.
    EXPECT_EQ(state.keptLogin.stops(), 1u);
}

TEST_F(LapsedLogin, RefusedPasswordStopsRenewing) {
    logIn();
    service.lapseTokens(1);
    // The typed password is now out of date, so the renewing login itself is refused.
    service.changePassword("changed-elsewhere");
    EXPECT_EQ(askForCode(), "not_login");
    EXPECT_EQ(state.keptLogin.lastStop(), RenewalStop::LoginRefused);
    // The refused attempt counts too, since it reached the service.
    EXPECT_EQ(service.count("loginIn"), 2u);
    EXPECT_EQ(state.login().token, "tok1");  // the refusal took nothing
}

TEST_F(LapsedLogin, TypedLoginRenewsAgainAfterAStop) {
    service.pollsBeforeSms = 0;
    logIn();
    service.lapseTokens(-1);
    ASSERT_EQ(askForCode(), "not_login");
    ASSERT_TRUE(state.keptLogin.stopped());
    logIn();
    service.lapseTokens(1);
    EXPECT_EQ(askForCode(), LapsingService::smsFor(kNumber));
    // Two typed logins and one renewal after each: the first renewal ended in the stop, the second
    // brought the SMS.
    EXPECT_EQ(service.count("loginIn"), 4u);
}

TEST_F(LapsedLogin, WithoutATypedPasswordNothingIsRenewed) {
    logIn();
    AppState other(testSettings(service.service.baseUrl()));
    // Hands over a valid account and token but no password, so there is nothing to renew with.
    other.acceptLogin(state.login());  // a login this state never typed
    service.lapseTokens(1);
    other.setCurrentNumber(kNumber);
    EXPECT_EQ(requestCode(other, AfterCode::Release, ""), "not_login");
    // Only the login typed into the fixture's own state.
    EXPECT_EQ(service.count("loginIn"), 1u);
}

TEST_F(LapsedLogin, ForgottenAtTheEnd) {
    logIn();
    state.releaseGlobals();
    EXPECT_TRUE(state.keptLogin.account().empty());
    EXPECT_FALSE(state.keptLogin.password().has_value());
}

// The board as vorpa-cli runs it: two numbers polled in turn meet the lapse, one login renews
// it for both and both get their SMS.
TEST_F(LapsedLogin, CommandLineBoardLogsInOnceForAllItsNumbers) {
    service.pollsBeforeSms = 1;
    logIn();
    BlockingBoardChannel channel(state);
    SleepingBoardDriver driver(state.clock());
    NumberBoard board(state, channel, driver);
    ASSERT_TRUE(board.rent({"1001", "", ""}, 2));
    service.lapseTokens(1);
    const auto arrived = [&board] {
        // The size is checked first because all_of is true for an empty list.
        return board.rows().size() == 2 &&
               std::all_of(board.rows().begin(), board.rows().end(),
                           [](const BoardRow& row) { return row.state == RowState::Arrived; });
    };
    const auto ended = [&board] {
        // Renting is part of the condition because a waiting count of 0 alone does not tell
        // whether more numbers are still to come.
        return !board.renting() && board.waitingCount() == 0 && board.idle();
    };
    // The runner's own pause between two requests, as vorpa-cli makes it.
    const auto pause = [](long long ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    };
    ASSERT_TRUE(runBoard(board, channel, driver, ended, pause));
    // Checked apart from the run's end, since numbers may stop waiting without having received an
    // SMS.
    EXPECT_TRUE(arrived());
    // One typed login and one renewal, though two numbers were being polled.
    EXPECT_EQ(service.count("loginIn"), 2u);
}

}  // namespace
