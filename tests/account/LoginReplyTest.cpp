// How the login reads the service's reply into the login state.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "account/AccountOperations.h"
#include "actions/AccountActions.h"
#include "protocol/AccountReply.h"
#include "tests/account/LoginFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/RawScriptedServer.h"
#include "tests/support/RequestBodies.h"
#include "tests/support/TestText.h"

namespace vorpa::testing {
namespace {

struct AcceptedCase {
    const char* name;
    std::string typedUserId;
    std::string reply;
    std::string userId;
    std::string token;
};

void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.name;
}

class AcceptedLoginTest : public LoginFixture,
                          public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedLoginTest, FillsTheLoginStateAndReportsSuccess) {
    const auto& c = GetParam();
    answerLoginWith({c.reply});

    clickLogin(c.typedUserId, "pw");

    EXPECT_EQ(state.login().userId, c.userId);
    EXPECT_EQ(state.login().token, c.token);
    EXPECT_EQ(window.messages, std::vector<std::string>{succeeded});
    // The login went out on actionClient; projectListClient carries only the project list.
    EXPECT_EQ(state.lastResponse(), c.reply);
    EXPECT_EQ(loginBodies().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AcceptedLoginTest,
    ::testing::Values(
        AcceptedCase{"UserIdAndToken", "vorpa", "vorpa|TOKEN123", "vorpa", "TOKEN123"},
        AcceptedCase{"FurtherBarsStayInToken", "vorpa", "vorpa|TOK|EN|9", "vorpa", "TOK|EN|9"},
        AcceptedCase{"EveryOccurrenceRemoved", "vorpa", "vorpa|abcvorpa|def", "vorpa", "abcdef"},
        // Nothing matches the typed id, so the whole reply is the token.
        AcceptedCase{"UserIdInOtherCase", "Vorpa", "vorpa|TOKEN123", "vorpa", "vorpa|TOKEN123"},
        AcceptedCase{"EmptyTypedUserId", "", "vorpa|TO|KEN", "vorpa", "vorpaTOKEN"},
        AcceptedCase{"ReplyBeginsWithBar", "vorpa", "|TOKEN123", "", "|TOKEN123"},
        AcceptedCase{"GbkUserId", "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4|TOKEN", "\xD6\xD0\xCE\xC4",
                     "TOKEN"},
        // The second byte of the GBK character 0xB07C is not a "|".
        AcceptedCase{"TrailByteIsNoBar", "\xB0\x7Cx", "\xB0\x7Cx|TOKEN", "\xB0\x7Cx", "TOKEN"}),
    vorpa::testing::NameField());

struct RefusedCase {
    const char* name;
    FakeService::Reply reply;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedLoginTest : public LoginFixture, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLoginTest, KeepsThePreviousStateAndReportsFailure) {
    loginAs("old", "OLDTOKEN");
    const auto requestsBefore = service.requestCount();
    answerLoginWith(GetParam().reply);

    clickLogin("vorpa", "pw");

    EXPECT_EQ(state.login().userId, "old");
    EXPECT_EQ(state.login().token, "OLDTOKEN");
    EXPECT_EQ(window.messages, (std::vector<std::string>{succeeded, refused}));
    EXPECT_EQ(window.statusText(1), "");
    // Only the login itself went out: no project request follows a refusal.
    EXPECT_EQ(service.requestCount(), requestsBefore + 1);

    // A later request still carries the earlier login.
    showBalance(state, window);
    EXPECT_EQ(service.bodies().back(), body::getUserInfo("old", "OLDTOKEN"));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RefusedLoginTest,
    ::testing::Values(RefusedCase{"LoginError", {"login_error"}},
                      RefusedCase{"LoginErrorAnywhere", {"vorpa|xlogin_errorx"}},
                      RefusedCase{"EmptyReply", {""}},
                      RefusedCase{"ServerError", {"vorpa|TOKEN123", 500}},
                      RefusedCase{"NotFound", {"vorpa|TOKEN123", 404}},
                      RefusedCase{"ErrorPageWithoutBar", {"<html>unknow_error</html>", 500}},
                      RefusedCase{"ReplyWithoutBar", {"TOKEN123"}}),
    vorpa::testing::NameField());

// Logs in as "vorpa" over an earlier login through `settings`, where the exchange fails: the
// earlier login stays and the user is told 登陆失败.
void expectFailedLoginKeepsTheEarlierOne(const AppSettings& settings) {
    AppState state(settings);
    state.acceptLogin({"old", "OLDTOKEN"});
    InMemoryWindow window;
    window.type(ControlId::编辑框_用户名, "vorpa");
    window.type(ControlId::编辑框_密码, "pw");

    onLoginClicked(state, window);

    EXPECT_EQ(state.login().userId, "old");
    EXPECT_EQ(state.login().token, "OLDTOKEN");
    EXPECT_EQ(window.messages, std::vector<std::string>{gbk("登陆失败")});
}

TEST(UnreachableLoginTest, IsRefusedAndLeavesTheStateAlone) {
    RefusingPort closed;
    expectFailedLoginKeepsTheEarlierOne(settingsFor(closed.baseUrl()));
}

struct CutReplyCase {
    const char* name;
    ScriptedReply reply;
};

void PrintTo(const CutReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenLoginReplyTest : public ::testing::TestWithParam<CutReplyCase> {};

// The status and the text that did arrive look like a good login; only the exchange itself
// says the reply is not whole.
TEST_P(BrokenLoginReplyTest, IsRefusedWhateverTheStatus) {
    RawScriptedServer server;
    server.script({GetParam().reply});
    AppSettings settings = settingsFor(server.baseUrl());
    settings.limits.exchangeTimeoutMs = 300;
    expectFailedLoginKeepsTheEarlierOne(settings);
    // No project list is asked for after a refused login.
    EXPECT_EQ(server.requestCount(), 1u);
}

ScriptedReply cutInHead() {
    ScriptedReply reply = ScriptedReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 40\r\nSet-Coo");
    reply.kind = ScriptedReply::Kind::SendAndDrop;
    return reply;
}

ScriptedReply stallsMidBody() {
    ScriptedReply reply = ScriptedReply::ok("vorpa|TOKEN-THAT-NEVER-ENDS");
    reply.bytes.resize(reply.bytes.size() - 10);
    return reply;  // the connection stays open; the time-out ends the exchange
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenLoginReplyTest,
    ::testing::Values(CutReplyCase{"CutMidBody",
                                   ScriptedReply::droppedMidBody("vorpa|TOKEN-THAT-IS-CUT", 12)},
                      CutReplyCase{"CutInHead", cutInHead()},
                      CutReplyCase{"TimedOutMidBody", stallsMidBody()}),
    vorpa::testing::NameField());

using RepeatedLoginTest = LoginFixture;

TEST_F(RepeatedLoginTest, SecondLoginReplacesBothFields) {
    loginAs("first", "T1");
    answerLoginWith({"second|T2"});

    clickLogin("second", "pw2");

    EXPECT_EQ(state.login().userId, "second");
    EXPECT_EQ(state.login().token, "T2");
    EXPECT_EQ(window.messages, (std::vector<std::string>{succeeded, succeeded}));
    EXPECT_EQ(loginBodies().back(), body::loginIn("second", "pw2"));
}

}  // namespace
}  // namespace vorpa::testing
