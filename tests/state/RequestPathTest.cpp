// AppState::request, the one way an operation reaches the service: which client carries the
// body, what the reply value says, and which replies become lastResponse.

#include <gtest/gtest.h>

#include <string>

#include "state/AppState.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestSettings.h"

namespace vorpa {
namespace {

using testing::FakeService;
using testing::testSettings;

// Sends requests through AppState::request to a FakeService and compares the returned ServiceReply
// with what the state keeps. The fixture owns the service, while a test builds its own AppState
// from settings that carry the base URL, so replies are scripted before the request goes out. The
// login test at the end needs no service: it checks the order and escaping of the fields withLogin
// adds to a form body.
class RequestPath : public ::testing::Test {
  protected:
    AppSettings settingsFor(const std::string& baseUrl) {
        return testSettings(baseUrl,
                            {.limits = {.connectTimeoutMs = 5000, .exchangeTimeoutMs = 5000}});
    }

    FakeService service;
};

TEST_F(RequestPath, ReplyCarriesTextStatusAndCompletion) {
    // A 503 still counts as completed: the flag tells that a reply arrived, not that its status
    // was a success.
    service.respond([](const std::string&) { return FakeService::Reply{"busy", 503}; });
    AppState state(settingsFor(service.baseUrl()));

    const ServiceReply reply =
        state.request(ClientName::Action, "action=x", ReplyKeeping::AsLastResponse);

    EXPECT_EQ(reply.text, "busy");
    EXPECT_EQ(reply.status, 503);
    EXPECT_TRUE(reply.completed);
    ASSERT_EQ(service.bodies(), std::vector<std::string>{"action=x"});
}

TEST_F(RequestPath, OnlyRepliesKeptAsLastResponseReplaceIt) {
    service.replySequence({"first", "second", "third"});
    AppState state(settingsFor(service.baseUrl()));

    state.request(ClientName::Action, "action=a", ReplyKeeping::AsLastResponse);
    EXPECT_EQ(state.lastResponse(), "first");
    // The project list and the code polling keep their replies to themselves.
    EXPECT_EQ(state.request(ClientName::ProjectList, "action=b", ReplyKeeping::ToItself).text,
              "second");
    // This uses the same client as the first request, so it is ReplyKeeping, not the client, that
    // leaves "first" in place.
    EXPECT_EQ(state.request(ClientName::Action, "action=c", ReplyKeeping::ToItself).text, "third");
    EXPECT_EQ(state.lastResponse(), "first");
}

TEST_F(RequestPath, FailedExchangeIsAnIncompleteEmptyReply) {
    // The test relies on nothing listening on port 9 of the loopback address, so the exchange ends
    // without a reply.
    AppState dead(settingsFor("http://127.0.0.1:9"));
    const ServiceReply reply =
        dead.request(ClientName::Action, "action=a", ReplyKeeping::AsLastResponse);
    EXPECT_FALSE(reply.completed);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(dead.lastResponse(), "");
    EXPECT_EQ(dead.failedExchanges.count, 1u);
}

TEST_F(RequestPath, NothingIsSentOnceTheClientsAreReleased) {
    service.replyAlways("1");
    AppState state(settingsFor(service.baseUrl()));
    // The service would answer "1", so the empty reply and the request count of zero below show
    // that the request stopped before the network.
    state.releaseGlobals();

    const ServiceReply reply =
        state.request(ClientName::Action, "action=a", ReplyKeeping::AsLastResponse);

    EXPECT_FALSE(reply.completed);
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST(LoginFields, EachActionKeepsItsOrder) {
    // The values hold "&" and "=" on purpose: unescaped they would split the body into extra
    // fields, so "u&1" has to come out as u%261.
    const LoginState login{.userId = "u&1", .token = "t=2"};
    FormBody uidFirst("a");
    withLogin(uidFirst, login);
    FormBody tokenFirst("b");
    withLogin(tokenFirst.field("mobile", "138"), login, LoginFieldOrder::TokenThenUid);

    EXPECT_EQ(uidFirst.text(), "action=a&uid=u%261&token=t%3D2");
    EXPECT_EQ(tokenFirst.text(), "action=b&mobile=138&token=t%3D2&uid=u%261");
}

}  // namespace
}  // namespace vorpa
