// Redirects are followed only to the same scheme, host and port (or from http up to https on the
// default ports): nothing of ours (cookie, body, header) may reach another host, another port,
// another protocol or a login written into the redirect.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "service/RedirectRule.h"
#include "service/SharedTransferState.h"
#include "tests/service/ChannelTest.h"
#include "tests/support/CaseName.h"
#include "tests/support/TlsRelay.h"

namespace vorpa::testing {
namespace {

// Checks the redirect rule from both sides: through whole exchanges, where the servers' counters
// show what left the client, and directly, by passing pairs of URLs to isFollowableRedirect. The
// exchange tests log in first so that the store holds a cookie, then let the service answer a post
// with a redirect. A refused one must end with RefusedRedirect and no contact with the target; a
// followed one must arrive with cookie and body intact. The https tests put a TLS relay before the
// same kind of scripted server.
constexpr const char* kSecretBody = "action=loginIn&uid=vorpa&pwd=S3CRET";

// Names the kind of target only; the real URL needs ports that are known once the servers run, so
// locationFor builds it inside the test.
enum class Elsewhere {
    OtherHost,
    OtherHostSchemeRelative,
    FtpListener,
    SameServerOtherName,
    OtherPortSameHost,
    SameServerWithLogin,
};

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
    // A second service on another loopback address, another on the same address's other port,
    // and a listener that greets like FTP.
    RawScriptedServer otherHost{"127.0.0.2"};
    RawScriptedServer otherPort;
    RawScriptedServer ftp;

    // 220 is the FTP reply for a ready server; with this greeting a client that did speak FTP
    // would find a server that answers.
    void SetUp() override { ftp.greet("220 FTP server ready\r\n"); }

    std::string locationFor(Elsewhere where) const {
        const std::string otherHostPort = std::to_string(otherHost.port());
        switch (where) {
            case Elsewhere::OtherHost:
                return otherHost.baseUrl() + "/do.aspx";
            case Elsewhere::OtherHostSchemeRelative:
                // Without a scheme the location takes over that of the redirecting URL, here http,
                // so it leads to the other host just as the full URL does.
                return "//127.0.0.2:" + otherHostPort + "/do.aspx";
            case Elsewhere::FtpListener:
                return "ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/secret.txt";
            case Elsewhere::SameServerOtherName:
                // The very same server, but under another name: cookies are kept per name.
                return "http://localhost:" + std::to_string(server.port()) + "/do.aspx";
            case Elsewhere::OtherPortSameHost:
                // The host matches and only the port differs, which must be enough for a refusal.
                return otherPort.baseUrl() + "/do.aspx";
            case Elsewhere::SameServerWithLogin:
                // The very same place, but with a login that would go out as Authorization.
                return "http://x:y@127.0.0.1:" + std::to_string(server.port()) + "/do.aspx";
        }
        // Reached only by a value outside the enumerators, as each case returns.
        return {};
    }
};

TEST_P(RedirectSafetyTest, EndsTheExchangeAndNothingReachesTheOtherPlace) {
    const auto& c = GetParam();
    // Gives the other host a reply of its own, so a followed redirect would also show as the text
    // "stolen".
    otherHost.script({ScriptedReply::ok("stolen")});
    server.script({ScriptedReply::ok("vorpa|TOKEN", {"Set-Cookie: sid=SESSION; Path=/"}),
                   ScriptedReply::redirect(locationFor(c.where), c.status)});
    // Puts the session cookie into the store; without it the redirected request would have no
    // cookie to leak.
    ASSERT_EQ(postAction(actionClient, endpoint, "action=loginIn&uid=vorpa&pwd=x"), "vorpa|TOKEN");

    ASSERT_TRUE(actionClient.open("POST", endpoint.actionUrl()));
    EXPECT_FALSE(actionClient.send(kSecretBody));
    EXPECT_EQ(actionClient.responseText(), "");
    EXPECT_EQ(actionClient.failure().kind, ExchangeFailure::Kind::RefusedRedirect);

    // Counts connections as well as requests: the refusal has to come before the client even
    // connects to the target.
    EXPECT_EQ(otherHost.connectionCount(), 0);
    EXPECT_EQ(otherHost.requestCount(), 0u);
    EXPECT_EQ(otherPort.connectionCount(), 0);
    EXPECT_EQ(ftp.connectionCount(), 0);
    // The service itself got the login and the redirected request, nothing more.
    const auto requests = server.requests();
    EXPECT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        // A login in a followed URL would go out as an Authorization header to the service itself,
        // where the counters of the other servers could not show it.
        EXPECT_FALSE(request.header("Authorization").has_value()) << request.raw;
    }
}

// The statuses matter as much as the targets: 307 and 308 repeat the POST with its body, whereas
// 302 and 303 usually lead to a GET, which could still carry the cookie.
INSTANTIATE_TEST_SUITE_P(
    Targets, RedirectSafetyTest,
    ::testing::Values(LeakCase{"Found_OtherHost", 302, Elsewhere::OtherHost},
                      LeakCase{"Temporary_OtherHost", 307, Elsewhere::OtherHost},
                      LeakCase{"Permanent_OtherHost", 308, Elsewhere::OtherHost},
                      LeakCase{"SeeOther_SchemeRelative", 303, Elsewhere::OtherHostSchemeRelative},
                      LeakCase{"Temporary_Ftp", 307, Elsewhere::FtpListener},
                      LeakCase{"Found_Ftp", 302, Elsewhere::FtpListener},
                      LeakCase{"Temporary_OtherName", 307, Elsewhere::SameServerOtherName},
                      LeakCase{"Temporary_OtherPort", 307, Elsewhere::OtherPortSameHost},
                      LeakCase{"Found_OtherPort", 302, Elsewhere::OtherPortSameHost},
                      LeakCase{"Temporary_Login", 307, Elsewhere::SameServerWithLogin},
                      LeakCase{"SeeOther_Login", 303, Elsewhere::SameServerWithLogin}),
    vorpa::testing::NameField());

TEST_F(ChannelTest, RedirectToTheSamePlaceKeepsCookieAndBody) {
    server.script({ScriptedReply::ok("vorpa|TOKEN", {"Set-Cookie: sid=SESSION; Path=/"}),
                   ScriptedReply::redirect(server.baseUrl() + "/moved.aspx", 307),
                   ScriptedReply::ok("moved reply")});
    postAction(actionClient, endpoint, "action=loginIn&uid=vorpa&pwd=x");

    EXPECT_EQ(postAction(actionClient, endpoint, kSecretBody), "moved reply");
    EXPECT_FALSE(actionClient.failure().failed());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].requestLine(), "POST /moved.aspx HTTP/1.1");
    // The header holds the address alone, although the URL that was followed also has a port.
    EXPECT_EQ(requests[2].header("Host"), "127.0.0.1");
    EXPECT_EQ(requests[2].header("Cookie"), "sid=SESSION");
    // 307 requires the method and the body to be repeated, so the third request must equal the
    // post in both.
    EXPECT_EQ(requests[2].body(), kSecretBody);
}

// The service behind https, the scripted server behind a TLS front on a port of its own.
class HttpsRedirectTest : public ChannelTest {
  protected:
    // These three members depend on their order: the endpoint and the client's limits both read
    // from the relay, so it must be declared, and thereby built, first.
    TlsRelay tls{server.port()};
    ServiceEndpoint httpsEndpoint{tls.baseUrl()};
    ServiceClient httpsClient{cookies, [this] {
                                  ChannelLimits limits = kTestLimits;
                                  // Makes the client accept the relay's own certificate; without
                                  // it the https exchanges would fail before any redirect was
                                  // seen.
                                  limits.trustedCertificatesFile = tls.certificateFile();
                                  return limits;
                              }()};
};

TEST_F(HttpsRedirectTest, StepDownToHttpOnTheSamePortSendsNothingInClear) {
    // Host and port equal those of the https URL, so the scheme is the only difference and the
    // only ground for refusing.
    const std::string sameHostAndPort = "127.0.0.1:" + std::to_string(tls.port());
    server.script({ScriptedReply::ok("vorpa|TOKEN", {"Set-Cookie: sid=SESSION; Path=/"}),
                   ScriptedReply::redirect("http://" + sameHostAndPort + "/do.aspx", 307)});
    ASSERT_EQ(postAction(httpsClient, httpsEndpoint, "action=loginIn&uid=vorpa&pwd=x"),
              "vorpa|TOKEN");

    ASSERT_TRUE(httpsClient.open("POST", httpsEndpoint.actionUrl()));
    EXPECT_FALSE(httpsClient.send(kSecretBody));
    EXPECT_EQ(httpsClient.failure().kind, ExchangeFailure::Kind::RefusedRedirect);
    EXPECT_EQ(httpsClient.failure().endpoint, sameHostAndPort);
    // The relay counts connections that don't speak TLS, so this shows that no cookie or body went
    // out unencrypted.
    EXPECT_EQ(tls.plainConnectionCount(), 0);
    EXPECT_EQ(tls.plainBytes(), "");
    // The login and the redirected post, both of which came through the relay.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(HttpsRedirectTest, RedirectOnTheSameHttpsPlaceIsFollowed) {
    server.script({ScriptedReply::ok("vorpa|TOKEN", {"Set-Cookie: sid=SESSION; Path=/"}),
                   ScriptedReply::redirect(tls.baseUrl() + "/moved.aspx", 307),
                   ScriptedReply::ok("moved reply")});
    postAction(httpsClient, httpsEndpoint, "action=loginIn&uid=vorpa&pwd=x");

    EXPECT_EQ(postAction(httpsClient, httpsEndpoint, kSecretBody), "moved reply");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].requestLine(), "POST /moved.aspx HTTP/1.1");
    EXPECT_EQ(requests[2].header("Cookie"), "sid=SESSION");
    EXPECT_EQ(requests[2].body(), kSecretBody);
    EXPECT_EQ(tls.plainConnectionCount(), 0);
}

TEST(HttpsUpgradeTest, HttpMovesUpToHttpsOnTheDefaultPortsAndAFailureNamesThatHop) {
    // The default ports of a loopback address of its own, which only a privileged process can
    // take.
    constexpr const char* kAddress = "127.0.0.7";
    RawScriptedServer behindTls;
    // Pointers, so that the servers can be built inside the try block and still live to the end of
    // the test.
    std::unique_ptr<RawScriptedServer> plain;
    std::unique_ptr<TlsRelay> tls;
    try {
        plain = std::make_unique<RawScriptedServer>(kAddress, 80);
        tls = std::make_unique<TlsRelay>(behindTls.port(), kAddress, 443);
    } catch (const std::runtime_error& e) {
        // Without the right to bind these ports, the test is reported as skipped instead of
        // failed, and GTEST_SKIP returns from it here.
        GTEST_SKIP() << "needs ports 80 and 443 of " << kAddress << ": " << e.what();
    }
    plain->script({ScriptedReply::redirect(std::string("https://") + kAddress + "/do.aspx", 307)});
    behindTls.script({ScriptedReply::status(500, "unknow_error")});
    // This test has no fixture, so it brings its own store, declared before the client that uses
    // it and therefore destroyed after it.
    CookieStore cookies;
    ChannelLimits limits = kTestLimits;
    limits.trustedCertificatesFile = tls->certificateFile();
    ServiceClient client(cookies, limits);

    ASSERT_TRUE(
        client.open("POST", ServiceEndpoint(std::string("http://") + kAddress).actionUrl()));
    EXPECT_TRUE(client.send(kSecretBody));
    EXPECT_EQ(client.responseText(), "unknow_error");
    EXPECT_EQ(client.failure().kind, ExchangeFailure::Kind::ErrorStatus);
    // The exchange began on port 80, but the 500 came from the hop behind TLS, so the failure must
    // name port 443.
    EXPECT_EQ(client.failure().endpoint, std::string(kAddress) + ":443");
    const auto requests = behindTls.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Host"), kAddress);
    EXPECT_EQ(requests[0].body(), kSecretBody);
}

TEST_F(ChannelTest, EndlessRedirectsStopAfterAFewHops) {
    // The last scripted reply is repeated, so every request is answered with another redirect.
    server.script({ScriptedReply::redirect("/again", 302)});

    ASSERT_TRUE(actionClient.open("POST", endpoint.actionUrl()));
    EXPECT_FALSE(actionClient.send("action=getUserInfo"));
    EXPECT_EQ(actionClient.responseText(), "");
    EXPECT_EQ(actionClient.failure().kind, ExchangeFailure::Kind::TooManyRedirects);
    // The first request is not a redirect, hence the one added: with a limit of 3 the server would
    // see 4 requests before the client gives up.
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(kMaxRedirects + 1));
}

struct RuleCase {
    const char* name;
    const char* from;  // the URL of the hop that answered with the redirect
    const char* location;
    bool followed;
};

// Shows the two URLs, as the case name already stands in the test name.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.from << " -> " << c.location;
}

class RedirectRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RedirectRuleTest, FollowsOnlyToTheSamePlaceOrUpToHttps) {
    const auto& c = GetParam();
    // A location that cannot even be split is refused as well.
    CookieStore cookies;
    // Splitting a URL needs the libcurl access that the store's shared state provides, which is
    // the only reason for a store in this test.
    const auto from = splitUrl(cookies.shared().curl(), c.from);
    ASSERT_TRUE(from.has_value());
    const auto target = splitUrl(cookies.shared().curl(), c.location);
    // An empty target ends the condition before it is dereferenced and counts as refused.
    EXPECT_EQ(target && isFollowableRedirect(*from, *target), c.followed);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, RedirectRuleTest,
    ::testing::Values(
        RuleCase{"SameHost", "http://sms.example.com/", "http://sms.example.com/do.aspx", true},
        RuleCase{"DefaultPortWrittenOut", "http://sms.example.com/", "http://sms.example.com:80/x",
                 true},
        RuleCase{"SameOtherPort", "http://h.example:8080/", "http://h.example:8080/x", true},
        RuleCase{"SameHttps", "https://h.example/", "https://h.example/x", true},
        RuleCase{"UpgradeToHttps", "http://sms.example.com/do.aspx",
                 "https://sms.example.com/do.aspx", true},
        RuleCase{"HostNameCase", "http://sms.example.com/", "http://SMS.Example.COM/x", true},
        RuleCase{"OtherPort", "http://127.0.0.1:18082/", "http://127.0.0.1:18083/do.aspx", false},
        RuleCase{"OtherPortOfHttps", "https://h.example/", "https://h.example:8443/", false},
        RuleCase{"UpgradeToOtherPort", "http://h.example/", "https://h.example:8443/", false},
        RuleCase{"UpgradeFromOtherPort", "http://h.example:8080/", "https://h.example/", false},
        RuleCase{"DowngradeToHttp", "https://h.example/", "http://h.example/do.aspx", false},
        RuleCase{"DowngradeSamePort", "https://h.example:8443/", "http://h.example:8443/", false},
        RuleCase{"UserAndPassword", "http://h.example/", "http://x:y@h.example/do.aspx", false},
        RuleCase{"UserOnly", "http://h.example/", "http://x@h.example/do.aspx", false},
        RuleCase{"PasswordOnly", "http://h.example/", "http://:y@h.example/do.aspx", false},
        RuleCase{"OtherHost", "http://sms.example.com/", "http://evil.example.net/do.aspx", false},
        RuleCase{"Subdomain", "http://example.com/", "http://sms.example.com/", false},
        RuleCase{"SuffixTrick", "http://example.com/", "http://example.com.evil.net/", false},
        RuleCase{"UserInfoTrick", "http://example.com/", "http://example.com@evil.net/", false},
        RuleCase{"Ftp", "http://example.com/", "ftp://example.com/file", false},
        RuleCase{"File", "http://localhost/", "file://localhost/etc/passwd", false},
        RuleCase{"OtherLoopback", "http://127.0.0.1/", "http://127.0.0.2/", false}),
    vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa::testing
