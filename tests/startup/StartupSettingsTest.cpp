// What the program starts with: pz.ini beside the executable, and 5 seconds between two code
// requests, checked through the operations without waiting for them.

#include "actions/AccountActions.h"
#include "actions/NumberActions.h"
#include "app/startup/StartupSettings.h"
#include "protocol/CodeReply.h"
#include "protocol/ProjectListReply.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "numbers/CodePolling.h"
#include "projects/ProjectList.h"
#include "projects/SetDefaultProject.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"
#include "util/IniFile.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;

namespace fs = std::filesystem;

TEST(StartupSettings, PzIniLiesBesideTheExecutable) {
    EXPECT_EQ(startupSettings("/opt/vorpa sms/程序").settingsFilePath,
              "/opt/vorpa sms/程序/pz.ini");
    EXPECT_EQ(startupSettings("/opt/bin/").settingsFilePath, "/opt/bin/pz.ini");
    EXPECT_EQ(startupSettings("/").settingsFilePath, "/pz.ini");
}

// The set-default button writes pz.ini in the executable's folder, whatever the working
// directory is.
TEST(StartupSettings, SetDefaultWritesBesideTheExecutableNotInTheWorkingDirectory) {
    std::string pattern = (fs::path(::testing::TempDir()) / "exe-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path exeDir = pattern;
    const fs::path workDir = exeDir / "work";
    fs::create_directory(workDir);
    const fs::path previous = fs::current_path();
    fs::current_path(workDir);

    AppState state(startupSettings(exeDir.string()));
    testing::InMemoryWindow window;
    setDefaultProject(state, window);

    fs::current_path(previous);
    EXPECT_EQ(readIniValue((exeDir / "pz.ini").string(), gbk("配置"), gbk("默认项目")), "-1");
    EXPECT_FALSE(fs::exists(workDir / "pz.ini"));
    fs::remove_all(exeDir);
}

// Two "not_receive" replies, then the code: a wait of 5000 ms after each of the three requests.
TEST(StartupSettings, CodePollingWaitsFiveSecondsBetweenRequests) {
    testing::FakeService service;
    service.replySequence({"not_receive", "not_receive", "code 1234"});
    AppSettings settings = startupSettings("/nonexistent");
    settings.endpoint = ServiceEndpoint(service.baseUrl());
    AppState state(std::move(settings));
    testing::InMemoryWindow window;

    pollVerificationCode(state, window);

    EXPECT_EQ(service.requestCount(), 3U);
    EXPECT_EQ(window.waits, std::vector<long long>(3, 5000));
}

}  // namespace
}  // namespace vorpa
