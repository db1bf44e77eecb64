// What goes on the wire for one action: request line, header lines and the form body.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "service/FormBody.h"
#include "tests/service/ChannelTest.h"
#include "tests/support/CaseName.h"

namespace vorpa::testing {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Counts exact, case-sensitive matches of the whole line, so a result of 1 proves both that the
// header has this very spelling and value and that it was not sent twice.
int countLines(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

using WireFormTest = ChannelTest;

// The length of 35 is the body's byte count: 14 for "action=loginIn", 9 for "uid=vorpa", 10 for
// "pwd=s3cret" and 2 for the separators. Changing a value here means changing that header line
// too.
TEST_F(WireFormTest, LoginRequestHasTheServiceFormExactly) {
    server.script({ScriptedReply::ok("vorpa|TOKEN")});
    const std::string body =
        FormBody("loginIn").field("uid", "vorpa").field("pwd", "s3cret").text();
    ASSERT_EQ(body, "action=loginIn&uid=vorpa&pwd=s3cret");

    EXPECT_EQ(postAction(actionClient, endpoint, body), "vorpa|TOKEN");

    const auto requests = server.requests();
    // Has to be an ASSERT: front() on an empty vector is undefined, so the test must stop here if
    // no request arrived.
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    EXPECT_EQ(request.requestLine(), "POST /do.aspx HTTP/1.1");
    EXPECT_EQ(request.body(), body);
    const auto lines = request.headerLines();
    for (const std::string expected : {
             "Accept: */*",
             "Host: 127.0.0.1",
             "Content-Type: application/x-www-form-urlencoded",
             "Content-Length: 35",
             "Cache-Control: no-cache",
             "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US) AppleWebKit/534.10 "
             "(KHTML, like Gecko) Chrome/7.0.536.2 Safari/534.10",
         }) {
        EXPECT_EQ(countLines(lines, expected), 1) << expected;
    }
    // Headers an HTTP client may add by itself; the exact form includes their absence.
    for (const char* absent : {"Expect", "Transfer-Encoding", "Proxy-Connection", "Cookie"}) {
        EXPECT_FALSE(request.header(absent).has_value()) << absent;
    }
}

TEST_F(WireFormTest, ProxyEnvironmentIsIgnored) {
    RefusingPort deadProxy;
    const std::string proxy = deadProxy.baseUrl();
    ScopedEnvironment env[] = {
        {"http_proxy", proxy.c_str()},
        {"HTTP_PROXY", proxy.c_str()},
        {"ALL_PROXY", proxy.c_str()},
        {"all_proxy", proxy.c_str()},
        {"no_proxy", ""},
        {"NO_PROXY", ""},
    };
    server.script({ScriptedReply::ok("direct")});

    EXPECT_EQ(postAction(actionClient, endpoint, "action=getAllProjectToBind&key="), "direct");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // A request through a proxy would carry the absolute URL as its target.
    EXPECT_EQ(requests.front().requestLine(), "POST /do.aspx HTTP/1.1");
}

struct LengthCase {
    const char* name;
    std::string body;
    // nullopt means the header is missing altogether, which is not the same as "0".
    std::optional<std::string> contentLength;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

// ChannelTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ContentLengthTest : public ChannelTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ContentLengthTest, CountsBytesAndSendsThemUnchanged) {
    const auto& c = GetParam();
    // The reply is ignored, since only the recorded request matters here.
    postAction(projectListClient, endpoint, c.body);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().header("Content-Length"), c.contentLength);
    EXPECT_EQ(requests.front().body(), c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ContentLengthTest,
    ::testing::Values(LengthCase{"ProjectListRequest", "action=getAllProjectToBind&key=", "31"},
                      // Four GBK characters are eight bytes.
                      LengthCase{"GbkValue",
                                 "action=loginIn&uid=\xD6\xD0\xCE\xC4\xD3\xC3\xBB\xA7&pwd=1", "33"},
                      LengthCase{"EmptyBody", "", std::nullopt}),
    vorpa::testing::NameField());

// Bytes of 0x80 and above are not percent-encoded, and neither is 0x7C, so a two-byte character
// reaches the service whole even when its second byte looks like ASCII punctuation.
TEST_F(WireFormTest, GbkValueGoesOutAsItsBytes) {
    // "中文" and a character whose second byte is "|" in the ASCII range.
    const std::string value = "\xD6\xD0\xCE\xC4\xB0\x7C";
    const std::string body = FormBody("loginIn").field("uid", value).field("pwd", "p").text();
    EXPECT_EQ(body, "action=loginIn&uid=" + value + "&pwd=p");

    postAction(actionClient, endpoint, body);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().body(), body);
}

// A blank becomes %20 and not "+", while a real "+" becomes %2B, so the two stay distinct after
// decoding.
TEST_F(WireFormTest, StructuralBytesArePercentEncoded) {
    EXPECT_EQ(FormBody("loginIn").field("uid", "a&b=c%d+e f\x01").text(),
              "action=loginIn&uid=a%26b%3Dc%25d%2Be%20f%01");
}

struct InjectionCase {
    const char* name;
    std::string value;
};

void PrintTo(const InjectionCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.value << '"';
}

class FormInjectionTest : public ChannelTest,
                          public ::testing::WithParamInterface<InjectionCase> {};

// Decodes the received body back into fields and compares the whole ordered list, so an extra,
// missing, renamed or altered field fails the test. With "vorpa&pwd=x" the separators travel as
// %26 and %3D, and uid comes back as that full text with pwd still "pw".
TEST_P(FormInjectionTest, ValueCannotAddOrChangeAField) {
    const std::string& value = GetParam().value;
    postAction(actionClient, endpoint,
               FormBody("loginIn").field("uid", value).field("pwd", "pw").text());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(formFields(requests.front().body()),
              (Fields{{"action", "loginIn"}, {"uid", value}, {"pwd", "pw"}}));
}

// "100%25" guards against skipping text that already looks encoded: its percent sign must be
// encoded again, giving "100%2525", or the service would read "100%".
INSTANTIATE_TEST_SUITE_P(
    Values, FormInjectionTest,
    ::testing::Values(InjectionCase{"AnotherField", "vorpa&pwd=x"},
                      InjectionCase{"EqualsSign", "a=b"}, InjectionCase{"EncodedPercent", "100%25"},
                      InjectionCase{"LonePercent", "%"}, InjectionCase{"PlusSign", "a+b"},
                      InjectionCase{"Blank", "a b"},
                      InjectionCase{"ActionField", "&action=transfer&"},
                      InjectionCase{"EverySeparator", " +=&%"},
                      InjectionCase{"GbkAroundAField", "\xD6\xD0&uid=\xCE\xC4"}),
    vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa::testing
