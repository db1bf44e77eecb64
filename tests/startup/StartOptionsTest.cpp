// The client's command line, run as main() runs it: what ends the program before any window,
// and what it runs with otherwise.

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/startup/StartOptions.h"
#include "app/startup/Version.h"
#include "tests/startup/StartupTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;

using testing::fakeEnvironment;
using testing::ScratchFolder;

constexpr const char* kBuiltIn = "http://127.0.0.1:8080";

class StartOptionsTest : public ::testing::Test {
  protected:
    StartPlan plan(std::vector<std::string> arguments,
                   std::map<std::string, std::string> environment = {}) {
        arguments.insert(arguments.begin(), "/opt/elsewhere/vorpa-sms");
        environment.emplace("XDG_CONFIG_HOME", scratch.path("config"));
        return planStart(arguments, {fakeEnvironment(environment), bin, kBuiltIn});
    }

    // pz.ini beside the executable, with [服务] 地址 set to `url`.
    void writeServiceSetting(const std::string& url) {
        std::ofstream(bin + "/pz.ini", std::ios::binary) << gbk("[服务]\r\n地址=") << url << "\r\n";
    }

    ScratchFolder scratch;
    const std::string bin = scratch.folder("build/app");
};

TEST_F(StartOptionsTest, NoArgumentsRunsWithTheBuiltInAddressBesideTheExecutable) {
    const StartPlan p = plan({});
    ASSERT_FALSE(p.exitStatus);
    EXPECT_EQ(p.settings.endpoint.baseUrl(), kBuiltIn);
    EXPECT_EQ(p.settings.settingsFilePath, bin + "/pz.ini");
    EXPECT_FALSE(p.settings.makeSettingsFolderOnSave);
    EXPECT_EQ(p.standardOutput + p.standardError, "");
}

TEST_F(StartOptionsTest, HelpStatesTheOptionsTheOrderAndTheLocationRule) {
    for (const char* option : {"--help", "-h"}) {
        const StartPlan p = plan({option});
        ASSERT_EQ(p.exitStatus, 0);
        EXPECT_EQ(p.standardError, "");
        const std::string& out = p.standardOutput;
        EXPECT_TRUE(out.starts_with("Usage: vorpa-sms [options]\n")) << out;
        for (const char* expected :
             {"--service-url <URL>", "--settings <FILE>", "--version", "VORPA_SERVICE_URL",
              "[服务]", "地址", "not a system folder", "$XDG_CONFIG_HOME/vorpa-sms/pz.ini",
              "~/.config/vorpa-sms/pz.ini", kBuiltIn}) {
            EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
        }
        EXPECT_NE(out.find("This run uses: " + bin + "/pz.ini"), std::string::npos) << out;
        // The toolkit's options pass silently; the help does not list them.
        EXPECT_EQ(out.find("platform"), std::string::npos) << out;
    }
}

TEST_F(StartOptionsTest, VersionComesFromTheProject) {
    for (const char* option : {"--version", "-v"}) {
        const StartPlan p = plan({option});
        ASSERT_EQ(p.exitStatus, 0);
        EXPECT_EQ(p.standardOutput, std::string("vorpa-sms ") + kVersion + "\n");
    }
    EXPECT_STRNE(kVersion, "");
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    const char* iniAddress;  // written to pz.ini beside the executable; nullptr for none
    std::vector<std::string> messageParts;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedStartTest : public StartOptionsTest,
                         public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStartTest, EndsWithStatusTwoAndAClearMessage) {
    const RefusedCase& c = GetParam();
    if (c.iniAddress != nullptr) {
        writeServiceSetting(c.iniAddress);
    }
    const StartPlan p = plan(c.arguments, c.environment);
    ASSERT_EQ(p.exitStatus, kUsageExitStatus);
    EXPECT_EQ(p.standardOutput, "");
    EXPECT_TRUE(p.standardError.starts_with("vorpa-sms: ")) << p.standardError;
    EXPECT_NE(p.standardError.find("--help"), std::string::npos) << p.standardError;
    for (const std::string& part : c.messageParts) {
        EXPECT_NE(p.standardError.find(part), std::string::npos) << part << "\n" << p.standardError;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedStartTest,
    ::testing::Values(
        RefusedCase{"FtpOnTheCommandLine",
                    {"--service-url", "ftp://example.com"},
                    {},
                    nullptr,
                    {"\"ftp://example.com\"", "--service-url", "not an http"}},
        RefusedCase{"NoHostAfterEquals", {"--service-url=http://"}, {}, nullptr, {"no host"}},
        RefusedCase{"EmptyUrl", {"--service-url", ""}, {}, nullptr, {"needs a URL"}},
        RefusedCase{"MissingValue", {"--service-url"}, {}, nullptr, {"service-url"}},
        RefusedCase{"BadEnvironment",
                    {},
                    {{"VORPA_SERVICE_URL", "localhost:8080"}},
                    nullptr,
                    {"VORPA_SERVICE_URL", "not an http"}},
        RefusedCase{"BadSettingsFile", {}, {}, "www.example.com", {"[服务] 地址 in ", "pz.ini"}},
        RefusedCase{"ControlBytesShownEscaped",
                    {"--service-url", "http://a\x1b[2Jb"},
                    {},
                    nullptr,
                    {"http://a\\x1B[2Jb"}},
        RefusedCase{"UnknownOption", {"--servce-url", "http://x"}, {}, nullptr, {"servce-url"}},
        RefusedCase{"StrayArgument", {"http://x"}, {}, nullptr, {"unexpected argument"}}),
    vorpa::testing::NameField());

TEST_F(StartOptionsTest, TheThreeSourcesInOrder) {
    writeServiceSetting("http://from-ini:1");
    EXPECT_EQ(plan({}).settings.endpoint.baseUrl(), "http://from-ini:1");
    EXPECT_EQ(plan({}, {{"VORPA_SERVICE_URL", "http://from-env:2"}}).settings.endpoint.baseUrl(),
              "http://from-env:2");
    EXPECT_EQ(
        plan({"--service-url", "https://from-cli:3"}, {{"VORPA_SERVICE_URL", "http://from-env:2"}})
            .settings.endpoint.baseUrl(),
        "https://from-cli:3");
}

TEST_F(StartOptionsTest, AGoodCommandLineOverridesABadLowerSource) {
    writeServiceSetting("not a url");
    const StartPlan p =
        plan({"--service-url", "http://127.0.0.1:9000"}, {{"VORPA_SERVICE_URL", "gopher://x"}});
    ASSERT_FALSE(p.exitStatus) << p.standardError;
    EXPECT_EQ(p.settings.endpoint.baseUrl(), "http://127.0.0.1:9000");
}

TEST_F(StartOptionsTest, SettingsOptionNamesTheFileAndItsAddress) {
    const std::string other = scratch.folder("elsewhere") + "/my.ini";
    std::ofstream(other, std::ios::binary) << gbk("[服务]\r\n地址=https://other.example\r\n");
    writeServiceSetting("http://beside-the-program");

    const StartPlan p = plan({"--settings", other});

    ASSERT_FALSE(p.exitStatus) << p.standardError;
    EXPECT_EQ(p.settings.settingsFilePath, other);
    EXPECT_FALSE(p.settings.makeSettingsFolderOnSave);
    EXPECT_EQ(p.settings.endpoint.baseUrl(), "https://other.example");
}

TEST_F(StartOptionsTest, RelativeSettingsFileIsTakenFromTheCurrentFolder) {
    const StartPlan p = plan({"--settings=some/pz.ini"});
    ASSERT_FALSE(p.exitStatus) << p.standardError;
    EXPECT_EQ(p.settings.settingsFilePath,
              (std::filesystem::current_path() / "some/pz.ini").lexically_normal().string());
}

TEST_F(StartOptionsTest, SettingsThatNameAFolderAreRefused) {
    const StartPlan p = plan({"--settings", scratch.path()});
    ASSERT_EQ(p.exitStatus, kUsageExitStatus);
    EXPECT_NE(p.standardError.find("is a folder"), std::string::npos) << p.standardError;
}

TEST_F(StartOptionsTest, InstalledProgramUsesThePerUserFile) {
    std::filesystem::create_directories(scratch.path("config/vorpa-sms"));
    std::ofstream(scratch.path("config/vorpa-sms/pz.ini"), std::ios::binary)
        << gbk("[服务]\r\n地址=https://per-user\r\n");
    // The scratch folder stands for /usr: the executable's folder is a system folder.
    const std::string usr = scratch.path("build");
    const std::string_view systemFolders[] = {usr};
    const auto environment = fakeEnvironment({{"XDG_CONFIG_HOME", scratch.path("config")}});

    const StartPlan p = planStart({"vorpa-sms"}, {environment, bin, kBuiltIn, systemFolders});

    ASSERT_FALSE(p.exitStatus) << p.standardError;
    EXPECT_EQ(p.settings.settingsFilePath, scratch.path("config/vorpa-sms/pz.ini"));
    EXPECT_TRUE(p.settings.makeSettingsFolderOnSave);
    EXPECT_EQ(p.settings.endpoint.baseUrl(), "https://per-user");
    EXPECT_FALSE(std::filesystem::exists(bin + "/pz.ini"));
}

TEST_F(StartOptionsTest, HelpNamesThePerUserFileOfAnInstalledProgram) {
    const std::string usr = scratch.path("build");
    const std::string_view systemFolders[] = {usr};
    const auto environment = fakeEnvironment({{"XDG_CONFIG_HOME", scratch.path("config")}});

    const StartPlan p =
        planStart({"vorpa-sms", "--help"}, {environment, bin, kBuiltIn, systemFolders});

    ASSERT_EQ(p.exitStatus, 0);
    EXPECT_NE(p.standardOutput.find("This run uses: " + scratch.path("config/vorpa-sms/pz.ini")),
              std::string::npos)
        << p.standardOutput;
    EXPECT_FALSE(std::filesystem::exists(scratch.path("config"))) << "--help makes nothing";
}

TEST_F(StartOptionsTest, PerUserLocationIsMarkedForTheFirstSave) {
    // An executable folder that does not exist cannot be written: the per-user file applies.
    const StartPlan p =
        planStart({"vorpa-sms"}, {fakeEnvironment({{"XDG_CONFIG_HOME", scratch.path("config")}}),
                                  scratch.path("gone/bin"), kBuiltIn});
    ASSERT_FALSE(p.exitStatus) << p.standardError;
    EXPECT_EQ(p.settings.settingsFilePath, scratch.path("config/vorpa-sms/pz.ini"));
    EXPECT_TRUE(p.settings.makeSettingsFolderOnSave);
    EXPECT_FALSE(std::filesystem::exists(scratch.path("config"))) << "nothing is made at start";
}

// A copy run from a shared folder (open to all, like /tmp) ignores a pz.ini another user may
// have put there: its address never receives the login. --help says which file and why.
TEST_F(StartOptionsTest, PzIniInASharedFolderIsIgnored) {
    writeServiceSetting("http://127.0.0.2:18081");
    ASSERT_EQ(chmod(bin.c_str(), 01777), 0);

    const StartPlan p = plan({});
    ASSERT_FALSE(p.exitStatus) << p.standardError;
    EXPECT_EQ(p.settings.endpoint.baseUrl(), kBuiltIn);
    EXPECT_EQ(p.settings.settingsFilePath, scratch.path("config/vorpa-sms/pz.ini"));

    const StartPlan help = plan({"--help"});
    EXPECT_NE(help.standardOutput.find("This run uses: " + scratch.path("config/vorpa-sms/pz.ini") +
                                       " (not beside the executable: the executable's folder " +
                                       bin + " can be written by other users (mode 1777))"),
              std::string::npos)
        << help.standardOutput;
}

// A settings file that is a named pipe would stall the start before any window, and a link
// may name anything: either ends the start with status 2, naming the file and why. The plan
// runs in a child that an alarm ends, so that a wait fails the test instead of stalling it.
TEST_F(StartOptionsTest, SettingsFileThatIsNotARegularFileEndsTheStart) {
    const std::string pipe = scratch.path("pipe.ini");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string real = scratch.path("real.ini");
    std::ofstream(real, std::ios::binary) << gbk("[服务]\r\n地址=http://127.0.0.2:1\r\n");
    const std::string link = scratch.path("link.ini");
    std::filesystem::create_symlink(real, link);
    std::filesystem::create_directories(scratch.path("config/vorpa-sms"));
    std::filesystem::create_symlink(real, scratch.path("config/vorpa-sms/pz.ini"));
    // The executable's folder a system folder: the per-user file applies, here a link.
    const std::string usr = scratch.path("build");
    const std::string_view systemFolders[] = {usr};

    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--settings", pipe}, pipe + " is a named pipe, not a regular file"},
        {{"--settings", link}, link + " is a symbolic link, which is never followed"},
        {{}, scratch.path("config/vorpa-sms/pz.ini") + " is a symbolic link"},
    };
    for (const auto& c : cases) {
        const auto status = testing::exitOfChild([&] {
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.begin(), "vorpa-sms");
            const StartPlan p = planStart(
                arguments, {fakeEnvironment({{"XDG_CONFIG_HOME", scratch.path("config")}}), bin,
                            kBuiltIn, systemFolders});
            const bool refused =
                p.exitStatus == kUsageExitStatus &&
                p.standardError.find("the settings file " + c.message) != std::string::npos;
            return refused ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << c.message;
    }
}

TEST_F(StartOptionsTest, ToolkitOptionsPassThrough) {
    const StartPlan p = plan({"-platform", "offscreen", "--style=Fusion", "-reverse"});
    ASSERT_FALSE(p.exitStatus) << p.standardError;
    EXPECT_EQ(p.settings.endpoint.baseUrl(), kBuiltIn);
}

TEST_F(StartOptionsTest, HistoryOptionOpensTheHistoryWindow) {
    EXPECT_FALSE(plan({}).openHistory);
    const StartPlan p = plan({"--history"});
    ASSERT_FALSE(p.exitStatus) << p.standardError;
    EXPECT_TRUE(p.openHistory);
    EXPECT_NE(plan({"--help"}).standardOutput.find("--history"), std::string::npos);
}

TEST_F(StartOptionsTest, BoardOptionOpensTheNumberBoard) {
    EXPECT_FALSE(plan({}).openBoard);
    const StartPlan p = plan({"--board"});
    ASSERT_FALSE(p.exitStatus) << p.standardError;
    EXPECT_TRUE(p.openBoard);
    EXPECT_FALSE(p.openHistory);
    const StartPlan both = plan({"--board", "--history"});
    EXPECT_TRUE(both.openBoard);
    EXPECT_TRUE(both.openHistory);
    EXPECT_EQ(p.instanceName, plan({}).instanceName);
    EXPECT_NE(plan({"--help"}).standardOutput.find("--board"), std::string::npos);
}

TEST_F(StartOptionsTest, StatsOptionOpensTheStatisticsWindow) {
    EXPECT_FALSE(plan({}).openStats);
    const StartPlan p = plan({"--stats"});
    ASSERT_FALSE(p.exitStatus) << p.standardError;
    EXPECT_TRUE(p.openStats);
    EXPECT_FALSE(p.openHistory);
    EXPECT_FALSE(p.openBoard);
    EXPECT_EQ(p.instanceName, plan({}).instanceName);
    const std::string help = plan({"--help"}).standardOutput;
    EXPECT_NE(help.find("--stats"), std::string::npos);
    EXPECT_NE(help.find("Ctrl+T the statistics window"), std::string::npos);
}

// One client per service address and settings file: the same pair always gives the same
// name, a different one another; every name is a valid bus name under the app id.
TEST_F(StartOptionsTest, InstanceNameFollowsTheAddressAndTheSettingsFile) {
    const std::string plain = plan({}).instanceName;
    EXPECT_EQ(plan({"--history"}).instanceName, plain);
    EXPECT_EQ(plan({"--service-url", kBuiltIn}).instanceName, plain);
    const std::string otherUrl = plan({"--service-url", "http://127.0.0.1:8090"}).instanceName;
    const std::string otherFile = plan({"--settings", scratch.path("other.ini")}).instanceName;
    EXPECT_NE(otherUrl, plain);
    EXPECT_NE(otherFile, plain);
    EXPECT_NE(otherFile, otherUrl);
    const std::regex busName(R"(org\.vorpa\.sms\.i[0-9a-f]{16})");
    for (const std::string& name : {plain, otherUrl, otherFile}) {
        EXPECT_TRUE(std::regex_match(name, busName)) << name;
    }
}

}  // namespace
}  // namespace vorpa
