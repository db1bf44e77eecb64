// How an exchange ends: cookies, redirects, error statuses, broken and silent servers, and
// what each client holds between exchanges.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "tests/service/ChannelTest.h"
#include "tests/support/CaseName.h"

namespace vorpa::testing {
namespace {

// Runs whole exchanges between ServiceClient objects and a scripted HTTP server. A test first
// scripts the replies, then posts through open and send or through the postAction helper, and last
// compares what the client holds (text, status, completion) with what the server recorded. The
// fixture's two clients share one cookie store but hold their replies separately. Tests that need
// tighter limits build their own client on that same store.
constexpr const char* kBody = "action=getAllProjectToBind&key=";

using ExchangeTest = ChannelTest;

TEST_F(ExchangeTest, CookieSetOnOneClientIsSentByTheOther) {
    server.script({ScriptedReply::ok("vorpa|TOKEN", {"Set-Cookie: session=abc123; Path=/"}),
                   ScriptedReply::ok("projects")});

    // The login must go first and on the other client: the project list client never sees the
    // Set-Cookie itself, so the cookie can reach its request only through the shared store.
    postAction(actionClient, endpoint, "action=loginIn&uid=vorpa&pwd=pw");
    EXPECT_EQ(postAction(projectListClient, endpoint, kBody), "projects");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].header("Cookie").has_value());
    // Only the name and value go back; the Path attribute stays with the store.
    EXPECT_EQ(requests[1].header("Cookie"), "session=abc123");
}

struct RedirectCase {
    const char* name;
    int status;
    std::string location;  // relative to the server; "@" stands for its base URL
    std::string finalTarget;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to show the parameter; without
// it a failure would print the struct as raw bytes.
void PrintTo(const RedirectCase& c, std::ostream* os) {
    *os << c.name;
}

class RedirectTest : public ChannelTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectTest, IsFollowedToTheFinalPage) {
    const auto& c = GetParam();
    std::string location = c.location;
    if (location.starts_with("@")) {
        // The parameters are built before a server exists, so the base URL is put in here:
        // "@/moved" becomes the base URL followed by "/moved".
        location = server.baseUrl() + location.substr(1);
    }
    server.script({ScriptedReply::redirect(location, c.status), ScriptedReply::ok("final page")});

    EXPECT_EQ(postAction(actionClient, endpoint, kBody), "final page");
    EXPECT_EQ(actionClient.statusCode(), 200);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The spaces on both sides make the whole target match, so "/final" would not be found in
    // "/final2". The method is left out of the search because a 301, 302 or 303 may turn the POST
    // into a GET.
    EXPECT_NE(requests[1].requestLine().find(" " + c.finalTarget + " HTTP/1.1"), std::string::npos)
        << requests[1].requestLine();
}

INSTANTIATE_TEST_SUITE_P(Statuses, RedirectTest,
                         ::testing::Values(RedirectCase{"Found", 302, "/final", "/final"},
                                           RedirectCase{"Moved", 301, "@/moved", "/moved"},
                                           RedirectCase{"SeeOther", 303, "/see?x=1", "/see?x=1"},
                                           RedirectCase{"Temporary", 307, "/again", "/again"}),
                         vorpa::testing::NameField());

struct StatusCase {
    const char* name;
    int status;
    std::string body;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name << ": " << c.status << " \"" << c.body << '"';
}

class ErrorStatusTest : public ChannelTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ErrorStatusTest, BodyIsTheTextAndStatusIsKept) {
    const auto& c = GetParam();
    server.script({ScriptedReply::status(c.status, c.body)});

    ASSERT_TRUE(actionClient.open("POST", endpoint.actionUrl()));
    // An error status still counts as a delivered answer, so send returns true and the caller has
    // to look at the status.
    EXPECT_TRUE(actionClient.send(kBody));
    EXPECT_EQ(actionClient.responseText(), c.body);
    EXPECT_EQ(actionClient.statusCode(), c.status);
}

// The empty 500 matters because its text equals that of an unreachable host; only the status, 500
// against 0, tells them apart.
INSTANTIATE_TEST_SUITE_P(Answers, ErrorStatusTest,
                         ::testing::Values(StatusCase{"ServerErrorWithText", 500, "unknow_error"},
                                           StatusCase{"NotFoundPage", 404,
                                                      "<html>no such page</html>"},
                                           StatusCase{"ServerErrorEmpty", 500, ""}),
                         vorpa::testing::NameField());

TEST_F(ExchangeTest, UnreachableHostGivesTheEmptyText) {
    server.script({ScriptedReply::ok("earlier reply")});
    // Leaves a text and a status 200 in the client, so the checks below would catch an old reply
    // showing through after the failed exchange.
    ASSERT_EQ(postAction(actionClient, endpoint, kBody), "earlier reply");

    RefusingPort closed;
    ASSERT_TRUE(actionClient.open("POST", ServiceEndpoint(closed.baseUrl()).actionUrl()));
    EXPECT_FALSE(actionClient.send(kBody));
    EXPECT_EQ(actionClient.responseText(), "");
    // Zero means that no HTTP answer arrived.
    EXPECT_EQ(actionClient.statusCode(), 0);
}

TEST_F(ExchangeTest, ConnectionDroppedMidBodyGivesThePartialTextButFails) {
    server.script({ScriptedReply::droppedMidBody("vorpa|TOKEN-THAT-IS-CUT", 9)});

    // The server sends 9 bytes of the body, which are "vorpa|TOK". postAction returns this text
    // although the exchange failed, so only completed() shows that it is cut.
    EXPECT_EQ(postAction(actionClient, endpoint, kBody), "vorpa|TOK");
    EXPECT_FALSE(actionClient.completed());
}

TEST_F(ExchangeTest, SilentServerEndsAtTheTimeOutWithTheEmptyText) {
    // Only the time-out ends this exchange; without it the test would hang.
    ChannelLimits limits = kTestLimits;
    // Changes a copy, so the short limit holds for this test's client alone.
    limits.exchangeTimeoutMs = 200;
    ServiceClient client(cookies, limits);
    server.script({ScriptedReply::never()});

    ASSERT_TRUE(client.open("POST", endpoint.actionUrl()));
    EXPECT_FALSE(client.send(kBody));
    EXPECT_EQ(client.responseText(), "");
    EXPECT_EQ(client.statusCode(), 0);
    // Shows that the request did arrive, so the time-out came from waiting for the answer and not
    // from a failed connection.
    EXPECT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));
}

TEST_F(ExchangeTest, OpenDropsThePreviousReply) {
    server.script({ScriptedReply::ok("first"), ScriptedReply::ok("second")});
    ASSERT_EQ(postAction(actionClient, endpoint, kBody), "first");

    ASSERT_TRUE(actionClient.open("POST", endpoint.actionUrl()));
    // open alone clears text and status, before anything is sent, so a reply can't be taken for
    // that of the next exchange.
    EXPECT_EQ(actionClient.responseText(), "");
    EXPECT_EQ(actionClient.statusCode(), 0);

    EXPECT_TRUE(actionClient.send(kBody));
    EXPECT_EQ(actionClient.responseText(), "second");
    EXPECT_EQ(actionClient.responseText(), "second");  // reading does not consume
}

TEST_F(ExchangeTest, HandingOverLeavesTheClientWithoutTheReply) {
    server.script({ScriptedReply::ok("a long list"), ScriptedReply::ok("next")});

    // Handing over takes the text out of the client but leaves completion and status. The plain
    // postAction further down returns the text and leaves it readable in the client.
    EXPECT_EQ(postActionHandingOver(projectListClient, endpoint, kBody), "a long list");
    EXPECT_EQ(projectListClient.responseText(), "");
    EXPECT_TRUE(projectListClient.completed());
    EXPECT_EQ(projectListClient.statusCode(), 200);
    EXPECT_EQ(postAction(projectListClient, endpoint, kBody), "next");
    EXPECT_EQ(projectListClient.responseText(), "next");
}

TEST_F(ExchangeTest, ClientsNeverDisturbEachOther) {
    server.script({ScriptedReply::ok("project list"), ScriptedReply::ok("login reply"),
                   ScriptedReply::status(500, "project list again")});

    ASSERT_EQ(postAction(projectListClient, endpoint, kBody), "project list");
    ASSERT_EQ(postAction(actionClient, endpoint, kBody), "login reply");
    EXPECT_EQ(projectListClient.responseText(), "project list");

    // The third reply is a 500 with its own text, so a status or text shared between the clients
    // would show up in the action client, which must still hold 200 and "login reply".
    ASSERT_EQ(postAction(projectListClient, endpoint, kBody), "project list again");
    EXPECT_EQ(actionClient.responseText(), "login reply");
    EXPECT_EQ(actionClient.statusCode(), 200);
}

struct CapCase {
    const char* name;
    std::size_t bodyBytes;
};

void PrintTo(const CapCase& c, std::ostream* os) {
    *os << c.name;
}

class BodyCapTest : public ChannelTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(BodyCapTest, KeepsWhatFitsUnderTheCap) {
    constexpr std::size_t kCap = 10;
    ChannelLimits limits = kTestLimits;
    limits.maxBodyBytes = kCap;
    ServiceClient client(cookies, limits);
    std::string body;
    // Letters run through the alphabet, so the first ten bytes are "abcdefghij" and a lost,
    // repeated or swapped byte within the cap shows.
    for (std::size_t i = 0; i < GetParam().bodyBytes; ++i) {
        body.push_back(static_cast<char>('a' + i % 26));
    }
    server.script({ScriptedReply::ok(body)});

    // substr stops at the end of a shorter string: 7 and 10 bytes are expected whole, while of
    // 100,000 only the first 10 remain.
    EXPECT_EQ(postAction(client, endpoint, kBody), body.substr(0, kCap));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BodyCapTest,
                         ::testing::Values(CapCase{"UnderCap", 7}, CapCase{"AtCap", 10},
                                           CapCase{"OverCap", 100'000}),
                         vorpa::testing::NameField());

struct UrlCase {
    const char* name;
    std::string url;
};

void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.url << '"';
}

class UnparsableUrlTest : public ChannelTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UnparsableUrlTest, OpenFailsAndNothingIsSent) {
    server.script({ScriptedReply::ok("earlier reply")});
    ASSERT_EQ(postAction(actionClient, endpoint, kBody), "earlier reply");

    EXPECT_FALSE(actionClient.open("POST", GetParam().url));
    // After a failed open, send must fail too and not fall back on the URL of the earlier
    // exchange; the request count staying at 1 proves it.
    EXPECT_FALSE(actionClient.send(kBody));
    EXPECT_EQ(actionClient.responseText(), "");
    EXPECT_EQ(server.requestCount(), 1u);
}

// Port 99999 lies above the highest port, 65535, and the IPv6 host lacks its closing bracket.
INSTANTIATE_TEST_SUITE_P(Urls, UnparsableUrlTest,
                         ::testing::Values(UrlCase{"Empty", ""},
                                           UrlCase{"NoScheme", "no scheme here"},
                                           UrlCase{"NoHost", "http://"},
                                           UrlCase{"UnclosedIpv6Host", "http://[::1"},
                                           UrlCase{"PortOutOfRange", "http://host:99999/do.aspx"}),
                         vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa::testing
