// Logging in against vorpa-sim loads its projects, and the default project survives a restart.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "account/Login.h"
#include "actions/AccountActions.h"
#include "projects/ProjectList.h"
#include "projects/SetDefaultProject.h"
#include "protocol/ProjectListReply.h"
#include "sim/SimServer.h"
#include "tests/projects/ProjectReplies.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"
#include "util/RegexMatcher.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;
using vorpa::testing::testSettings;

struct ExpectedProject {
    std::string id;
    std::string title;  // GBK
};

// The simulator's demo projects as the client should list them: by ID, titles in GBK.
std::vector<ExpectedProject> demoProjects() {
    auto projects = sim::demoData().projects;
    std::sort(projects.begin(), projects.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    std::vector<ExpectedProject> expected;
    for (const auto& project : projects) {
        expected.push_back({std::to_string(project.id), gbk(project.title)});
    }
    return expected;
}

// One run of the program: its state and its window, from start to exit.
struct ProgramRun {
    ProgramRun(const std::string& baseUrl, const std::string& iniPath)
        : state(testSettings(baseUrl, {.settingsFilePath = iniPath})) {}

    void logIn() {
        window.type(ControlId::编辑框_用户名, "vorpa");
        window.type(ControlId::编辑框_密码, "vorpa123");
        onLoginClicked(state, window);
    }

    // The project list alone, on projectListClient, as the login handler asks for it.
    void loadProjects() {
        RegexMatcher matcher;
        loadProjectList(state, window, matcher);
    }

    AppState state;
    testing::InMemoryWindow window;
};

class LoginProjectsSimTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_GT(server.start(), 0); }

    std::unique_ptr<ProgramRun> startProgram() {
        return std::make_unique<ProgramRun>(server.baseUrl(), dir.file("pz.ini"));
    }

    sim::SimServer server;
    testing::TempDir dir;
};

TEST_F(LoginProjectsSimTest, LoginListsTheProjectsAndSelectsTheStoredDefault) {
    const auto expected = demoProjects();
    ASSERT_GE(expected.size(), 3u);

    auto first = startProgram();
    first->logIn();

    const auto& window = first->window;
    EXPECT_EQ(window.messages, std::vector<std::string>{gbk("登陆成功")});
    ASSERT_EQ(window.comboItemCount(), static_cast<int>(expected.size()));
    ASSERT_EQ(window.tableRowCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < window.comboItemCount(); ++i) {
        const auto& project = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(window.comboItemText(i), project.title) << "item " << i;
        EXPECT_EQ(window.tableCell(i, 0), project.id) << "row " << i;
        EXPECT_EQ(window.tableCell(i, 1), project.title) << "row " << i;
    }
    EXPECT_EQ(window.comboSelection(), 0);
    EXPECT_EQ(window.editText(ControlId::编辑框_项目ID), expected[0].id);

    first->window.setComboSelection(2);
    setDefaultProject(first->state, first->window);
    EXPECT_EQ(window.statusText(1), gbk("已设置\"2\"为默认"));
    first.reset();

    auto second = startProgram();
    second->logIn();

    EXPECT_EQ(second->window.messages, std::vector<std::string>{gbk("登陆成功")});
    EXPECT_EQ(second->window.comboSelection(), 2);
    EXPECT_EQ(second->window.editText(ControlId::编辑框_项目ID), expected[2].id);
}

// The service lists projects only for the session cookie that the login set on actionClient;
// the list goes out on projectListClient, so it arrives only when the two share the cookie.
TEST_F(LoginProjectsSimTest, ProjectListCarriesTheCookieOfTheLoginOnTheOtherClient) {
    const std::string notLoggedIn = gbk("没有登录");
    auto program = startProgram();
    program->loadProjects();
    EXPECT_EQ(program->window.statusText(1), notLoggedIn);
    EXPECT_EQ(program->window.comboItemCount(), 0);

    program->logIn();
    EXPECT_EQ(program->window.comboItemCount(), static_cast<int>(demoProjects().size()));
    program->window.setStatusText(1, "");
    program->loadProjects();
    EXPECT_EQ(program->window.statusText(1), "");
    EXPECT_EQ(program->window.comboItemCount(), static_cast<int>(demoProjects().size()));

    // Another program's cookies are its own.
    auto other = startProgram();
    other->loadProjects();
    EXPECT_EQ(other->window.statusText(1), notLoggedIn);
    EXPECT_EQ(other->window.comboItemCount(), 0);
}

}  // namespace
}  // namespace vorpa
