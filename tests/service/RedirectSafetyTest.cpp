// Redirects are followed only on the endpoint's own host name: nothing of ours (cookie, body,
// header) may reach another host or another protocol.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "service/RedirectRule.h"
#include "service/SharedTransferState.h"
#include "tests/service/ChannelTest.h"
#include "tests/support/CaseName.h"

namespace vorpa::testing {
namespace {

constexpr const char* kSecretBody = "action=loginIn&uid=vorpa&pwd=S3CRET";

enum class Elsewhere { OtherHost, OtherHostSchemeRelative, FtpListener, SameServerOtherName };

struct LeakCase {
    const char* name;
    int status;
    Elsewhere where;
};

void PrintTo(const LeakCase& c, std::ostream* os) {
    *os << c.name;
}

class RedirectSafetyTest : public ChannelTest, public ::testing::WithParamInterface<LeakCase> {
  protected:
    // A second service on another loopback address, and a listener that greets like FTP.
    RawScriptedServer otherHost{"127.0.0.2"};
    RawScriptedServer ftp;

    void SetUp() override { ftp.greet("220 FTP server ready\r\n"); }

    std::string locationFor(Elsewhere where) const {
        const std::string otherPort = std::to_string(otherHost.port());
        switch (where) {
            case Elsewhere::OtherHost:
                return otherHost.baseUrl() + "/do.aspx";
            case Elsewhere::OtherHostSchemeRelative:
                return "//127.0.0.2:" + otherPort + "/do.aspx";
            case Elsewhere::FtpListener:
                return "ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/secret.txt";
            case Elsewhere::SameServerOtherName:
                // The very same server, but under another name: cookies are kept per name.
                return "http://localhost:" + std::to_string(server.port()) + "/do.aspx";
        }
        return {};
    }
};

TEST_P(RedirectSafetyTest, EndsTheExchangeAndNothingReachesTheOtherPlace) {
    const auto& c = GetParam();
    otherHost.script({ScriptedReply::ok("stolen")});
    server.script({ScriptedReply::ok("vorpa|TOKEN", {"Set-Cookie: sid=SESSION; Path=/"}),
                   ScriptedReply::redirect(locationFor(c.where), c.status)});
    ASSERT_EQ(postAction(actionClient, endpoint, "action=loginIn&uid=vorpa&pwd=x"), "vorpa|TOKEN");

    ASSERT_TRUE(actionClient.open("POST", endpoint.actionUrl()));
    EXPECT_FALSE(actionClient.send(kSecretBody));
    EXPECT_EQ(actionClient.responseText(), "");
    EXPECT_EQ(actionClient.failure().kind, ExchangeFailure::Kind::RefusedRedirect);

    EXPECT_EQ(otherHost.connectionCount(), 0);
    EXPECT_EQ(otherHost.requestCount(), 0u);
    EXPECT_EQ(ftp.connectionCount(), 0);
    // The service itself got the login and the redirected request, nothing more.
    EXPECT_EQ(server.requestCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RedirectSafetyTest,
    ::testing::Values(LeakCase{"Found_OtherHost", 302, Elsewhere::OtherHost},
                      LeakCase{"Temporary_OtherHost", 307, Elsewhere::OtherHost},
                      LeakCase{"Permanent_OtherHost", 308, Elsewhere::OtherHost},
                      LeakCase{"SeeOther_SchemeRelative", 303, Elsewhere::OtherHostSchemeRelative},
                      LeakCase{"Temporary_Ftp", 307, Elsewhere::FtpListener},
                      LeakCase{"Found_Ftp", 302, Elsewhere::FtpListener},
                      LeakCase{"Temporary_OtherName", 307, Elsewhere::SameServerOtherName}),
    vorpa::testing::NameField());

TEST_F(ChannelTest, RedirectToAnotherPortOfTheSameHostKeepsCookieAndBody) {
    RawScriptedServer samePlace;  // 127.0.0.1 as well
    samePlace.script({ScriptedReply::ok("moved reply")});
    server.script({ScriptedReply::ok("vorpa|TOKEN", {"Set-Cookie: sid=SESSION; Path=/"}),
                   ScriptedReply::redirect(samePlace.baseUrl() + "/do.aspx", 307)});
    postAction(actionClient, endpoint, "action=loginIn&uid=vorpa&pwd=x");

    EXPECT_EQ(postAction(actionClient, endpoint, kSecretBody), "moved reply");
    EXPECT_FALSE(actionClient.failure().failed());
    const auto requests = samePlace.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine(), "POST /do.aspx HTTP/1.1");
    EXPECT_EQ(requests[0].header("Host"), "127.0.0.1");
    EXPECT_EQ(requests[0].header("Cookie"), "sid=SESSION");
    EXPECT_EQ(requests[0].body(), kSecretBody);
}

TEST_F(ChannelTest, EndlessRedirectsStopAfterAFewHops) {
    server.script({ScriptedReply::redirect("/again", 302)});

    ASSERT_TRUE(actionClient.open("POST", endpoint.actionUrl()));
    EXPECT_FALSE(actionClient.send("action=getUserInfo"));
    EXPECT_EQ(actionClient.responseText(), "");
    EXPECT_EQ(actionClient.failure().kind, ExchangeFailure::Kind::TooManyRedirects);
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(kMaxRedirects + 1));
}

struct RuleCase {
    const char* name;
    const char* endpointHost;
    const char* location;
    bool followed;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.location;
}

class RedirectRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RedirectRuleTest, FollowsOnlyHttpOnTheSameHostName) {
    const auto& c = GetParam();
    // A location that cannot even be split is refused as well.
    CookieStore cookies;
    const auto target = splitUrl(cookies.shared().curl(), c.location);
    EXPECT_EQ(target && isFollowableRedirect(c.endpointHost, *target), c.followed);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, RedirectRuleTest,
    ::testing::Values(
        RuleCase{"SameHost", "sms.example.com", "http://sms.example.com/do.aspx", true},
        RuleCase{"UpgradeToHttps", "sms.example.com", "https://sms.example.com/do.aspx", true},
        RuleCase{"HostNameCase", "sms.example.com", "http://SMS.Example.COM:8080/x", true},
        RuleCase{"OtherHost", "sms.example.com", "http://evil.example.net/do.aspx", false},
        RuleCase{"Subdomain", "example.com", "http://sms.example.com/", false},
        RuleCase{"SuffixTrick", "example.com", "http://example.com.evil.net/", false},
        RuleCase{"UserInfoTrick", "example.com", "http://example.com@evil.net/", false},
        RuleCase{"Ftp", "example.com", "ftp://example.com/file", false},
        RuleCase{"File", "localhost", "file://localhost/etc/passwd", false},
        RuleCase{"OtherLoopback", "127.0.0.1", "http://127.0.0.2/", false}),
    vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa::testing
