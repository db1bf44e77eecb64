/*
 * Pins how a service base address becomes two URLs, one for posting actions and one for the
 * registration page. A table of bases runs through one parameterized test, which builds an
 * endpoint and compares both results. A separate test sets the environment variable and checks
 * which base the endpoint then starts from.
 */
#include "service/ServiceEndpoint.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/service/ChannelTest.h"
#include "tests/support/CaseName.h"

namespace vorpa::testing {
namespace {

struct EndpointCase {
    const char* name;
    std::string base;
    std::string actionUrl;
    // Empty when the base is not an http or https address with a usable host; the action URL is
    // formed all the same.
    std::string registrationUrl;
};

void PrintTo(const EndpointCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.base << '"';
}

class ServiceEndpointTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(ServiceEndpointTest, FormsTheActionAndRegistrationUrls) {
    const auto& c = GetParam();
    const ServiceEndpoint endpoint(c.base);
    EXPECT_EQ(endpoint.actionUrl(), c.actionUrl);
    EXPECT_EQ(endpoint.registrationUrl(), c.registrationUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Bases, ServiceEndpointTest,
    ::testing::Values(
        EndpointCase{"HttpWithPort", "http://127.0.0.1:8080", "http://127.0.0.1:8080/do.aspx",
                     "http://127.0.0.1:8080/reg.html?refer_uid=qemvo7"},
        EndpointCase{"TrailingSlash", "http://sms.example.test/", "http://sms.example.test/do.aspx",
                     "http://sms.example.test/reg.html?refer_uid=qemvo7"},
        EndpointCase{"CapitalSchemeAndTwoSlashes", "HTTPS://sms.example.test:8443//",
                     "HTTPS://sms.example.test:8443/do.aspx",
                     "HTTPS://sms.example.test:8443/reg.html?refer_uid=qemvo7"},
        // Only web pages are ever handed to the browser.
        EndpointCase{"FileScheme", "file:///etc", "file:///etc/do.aspx", ""},
        EndpointCase{"JavascriptScheme", "javascript:x", "javascript:x/do.aspx", ""},
        EndpointCase{"NoHost", "http://", "http:/do.aspx", ""},
        EndpointCase{"BlankInHost", "http://host name", "http://host name/do.aspx", ""},
        EndpointCase{"Empty", "", "/do.aspx", ""}),
    vorpa::testing::NameField());

TEST(ServiceEndpointEnvironmentTest, TakesTheBaseFromTheEnvironment) {
    {
        ScopedEnvironment env("VORPA_SERVICE_URL", "http://10.0.0.7:9000/");
        EXPECT_EQ(ServiceEndpoint::fromEnvironment().actionUrl(), "http://10.0.0.7:9000/do.aspx");
    }
    {
        // A variable that is set but empty gives the default base, not an empty one, which would
        // form just "/do.aspx".
        ScopedEnvironment env("VORPA_SERVICE_URL", "");
        EXPECT_EQ(ServiceEndpoint::fromEnvironment().baseUrl(), VORPA_EXPECTED_DEFAULT_URL);
    }
}

}  // namespace
}  // namespace vorpa::testing
