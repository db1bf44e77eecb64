// The service address: which of the four sources applies, and which URLs are refused.

#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <optional>
#include <string>

#include "service/ServiceAddress.h"
#include "tests/startup/StartupTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"
#include "util/IniFile.h"
#include "util/SettingsSnapshot.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;

using testing::ScratchFolder;

struct PrecedenceCase {
    const char* name;
    std::optional<std::string> commandLine;
    std::optional<std::string> environment;
    std::optional<std::string> settingsFile;
    const char* url;
    const char* source;
};

void PrintTo(const PrecedenceCase& c, std::ostream* os) {
    *os << c.name;
}

class PrecedenceTest : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(PrecedenceTest, FirstSetSourceWins) {
    const PrecedenceCase& c = GetParam();
    const ServiceAddress address = chooseServiceAddress(
        c.commandLine, c.environment, c.settingsFile, "/home/li/pz.ini", "http://127.0.0.1:8080");
    EXPECT_EQ(address.url, c.url);
    EXPECT_EQ(address.source, c.source);
}

const std::optional<std::string> kUnset;

INSTANTIATE_TEST_SUITE_P(
    Sources, PrecedenceTest,
    ::testing::Values(PrecedenceCase{"AllThree", "http://cli", "http://env", "http://ini",
                                     "http://cli", "--service-url"},
                      PrecedenceCase{"EnvironmentAndFile", kUnset, "http://env", "http://ini",
                                     "http://env", "VORPA_SERVICE_URL"},
                      PrecedenceCase{"FileAlone", kUnset, kUnset, "http://ini", "http://ini",
                                     "[服务] 地址 in /home/li/pz.ini"},
                      PrecedenceCase{"NoneSet", kUnset, kUnset, kUnset, "http://127.0.0.1:8080",
                                     "the built-in default"},
                      PrecedenceCase{"EmptyEnvironmentCountsAsUnset", kUnset, "", "http://ini",
                                     "http://ini", "[服务] 地址 in /home/li/pz.ini"},
                      PrecedenceCase{"CommandLineOverFile", "https://cli", kUnset, "http://ini",
                                     "https://cli", "--service-url"}),
    vorpa::testing::NameField());

TEST(ServiceAddressSetting, ReadFromTheGbkFile) {
    ScratchFolder scratch;
    const std::string path = scratch.path("pz.ini");
    // A file as a user writes it: GBK names, CRLF, other sections around.
    std::ofstream(path, std::ios::binary)
        << gbk("[配置]\r\n默认项目=2\r\n[服务]\r\n地址 = https://sms.example.com:8443 \r\n");

    EXPECT_EQ(readServiceAddressSetting(SettingsSnapshot::read(path)),
              "https://sms.example.com:8443");
}

TEST(ServiceAddressSetting, MissingFileSectionOrKeyIsUnset) {
    ScratchFolder scratch;
    EXPECT_EQ(readServiceAddressSetting(SettingsSnapshot::read(scratch.path("none.ini"))),
              std::nullopt);
    const std::string path = scratch.path("pz.ini");
    ASSERT_TRUE(writeIniValue(path, gbk("配置"), gbk("默认项目"), "1"));
    EXPECT_EQ(readServiceAddressSetting(SettingsSnapshot::read(path)), std::nullopt);
    ASSERT_TRUE(writeIniValue(path, gbk("服务"), gbk("其他"), "x"));
    EXPECT_EQ(readServiceAddressSetting(SettingsSnapshot::read(path)), std::nullopt);
}

struct UrlCase {
    const char* name;
    const char* url;
    bool accepted;
};

void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.name;
}

class ServiceUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ServiceUrlTest, AcceptedOrRefusedWithAReason) {
    const std::string problem = serviceUrlProblem(GetParam().url);
    if (GetParam().accepted) {
        EXPECT_EQ(problem, "") << GetParam().url;
    } else {
        EXPECT_NE(problem, "") << GetParam().url;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ServiceUrlTest,
    ::testing::Values(
        UrlCase{"HttpWithPort", "http://127.0.0.1:8080", true},
        UrlCase{"HttpsName", "https://sms.example.com", true},
        UrlCase{"UpperCaseScheme", "HTTPS://sms.example.com", true},
        UrlCase{"WithPath", "https://example.com/sms/", true},
        UrlCase{"Ipv6", "http://[::1]:8080", true}, UrlCase{"Ipv6NoPort", "http://[fe80::1]", true},
        UrlCase{"Ftp", "ftp://example.com", false}, UrlCase{"NoScheme", "example.com:8080", false},
        UrlCase{"FileUrl", "file:///etc/passwd", false},
        UrlCase{"JavascriptUrl", "javascript:alert(1)", false}, UrlCase{"NoHost", "http://", false},
        UrlCase{"NoHostWithPath", "http:///do.aspx", false},
        UrlCase{"PortWithoutHost", "https://:8443", false},
        UrlCase{"PortZero", "http://example.com:0", false},
        UrlCase{"PortTooLarge", "http://example.com:65536", false},
        UrlCase{"PortNotDigits", "http://example.com:80a", false},
        UrlCase{"EmptyPort", "http://example.com:", false},
        UrlCase{"UserAndPassword", "http://user:secret@example.com", false},
        UrlCase{"Query", "http://example.com/?a=1", false},
        UrlCase{"Fragment", "http://example.com#top", false},
        UrlCase{"Space", "http://exa mple.com", false},
        UrlCase{"LineBreak", "http://example.com\r\nX: y", false},
        UrlCase{"NonAscii", "http://例子.中国", false},
        UrlCase{"UnclosedIpv6", "http://[::1:8080", false}, UrlCase{"Empty", "", false}),
    vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa
