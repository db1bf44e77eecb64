// The default project in pz.ini: which project a load selects, and what the set-default
// button stores.

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/AccountActions.h"
#include "projects/ProjectList.h"
#include "projects/SetDefaultProject.h"
#include "protocol/ProjectListReply.h"
#include "tests/projects/ProjectReplies.h"
#include "tests/support/CaseName.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"
#include "util/IniFile.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;
using vorpa::testing::testSettings;

using testing::ProjectEntry;
using testing::projectReply;
using testing::readFileBytes;
using testing::writeFileBytes;

// List order is what counts: pz.ini stores a zero-based position, not an ID, so these four accept
// 0 to 3 and position 2 means ID 1003.
const std::vector<ProjectEntry> kFourProjects = {
    {"1001", "一"}, {"1002", "二"}, {"1003", "三"}, {"1004", "四"}};

// The loopback address only fills the setting: load hands over a prepared reply, so no service has
// to run.
AppSettings settingsIn(const testing::TempDir& dir) {
    return testSettings("http://127.0.0.1:9", {.settingsFilePath = dir.file("pz.ini")});
}

// Feeds a built reply straight into fillProjectList, with no login or request before it. The
// stored default therefore has to come from the settings path in the state.
void load(AppState& state, MainWindow& window, const std::vector<ProjectEntry>& projects) {
    RegexMatcher matcher;
    fillProjectList(state, window, matcher, projectReply(projects));
}

// Reads the file itself rather than the state, so it proves what reached the disk. Section and key
// go through gbk because the file's bytes are in that encoding.
std::string storedDefault(const std::string& path) {
    return readIniValue(path, gbk("配置"), gbk("默认项目"));
}

struct DefaultCase {
    const char* name;
    std::optional<std::string> iniUtf8;  // nullopt: no pz.ini
    std::vector<ProjectEntry> projects;
    // Expected zero-based position in the combo box; -1 means nothing is selected.
    int selection;
    std::string projectBox;  // "typed" is what the user had typed before
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of a raw dump
// of the struct.
void PrintTo(const DefaultCase& c, std::ostream* os) {
    *os << c.name;
}

class DefaultSelection : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultSelection, SelectsTheStoredPositionWithinTheList) {
    const DefaultCase& c = GetParam();
    testing::TempDir dir;
    if (c.iniUtf8) {
        // Written before the state is built, so the file is in place whenever the settings are
        // read.
        writeFileBytes(dir.file("pz.ini"), gbk(*c.iniUtf8));
    }
    AppState state(settingsIn(dir));
    testing::InMemoryWindow window;
    // Gives the box a known text before the load, so a row expecting "typed" shows that the load
    // left it alone.
    window.type(ControlId::编辑框_项目ID, "typed");

    load(state, window, c.projects);

    EXPECT_EQ(window.comboSelection(), c.selection);
    EXPECT_EQ(window.editText(ControlId::编辑框_项目ID), c.projectBox);
}

// A position past the end falls back to the last entry (9 becomes 3, ID 1004), and one below -1
// counts as -1. Text without a leading number gives 0, while "2号" still gives 2. With -1 the box
// normally keeps its text, but a project with an empty title matches the missing selection, so
// 1002 is filled in although the combo box stays at -1.
const DefaultCase kDefaultCases[] = {
    {"NoFile", std::nullopt, kFourProjects, 0, "1001"},
    {"NoSection", "[其他]\r\n默认项目=2\r\n", kFourProjects, 0, "1001"},
    {"NoKey", "[配置]\r\n别的=2\r\n", kFourProjects, 0, "1001"},
    {"Stored", "[配置]\r\n默认项目=2\r\n", kFourProjects, 2, "1003"},
    {"LfLineBreaks", "; note\n[配置]\n默认项目=1\n", kFourProjects, 1, "1002"},
    {"AboveTheList", "[配置]\r\n默认项目=9\r\n", kFourProjects, 3, "1004"},
    {"NothingSelectedPicksTheEmptyTitle",
     "[配置]\r\n默认项目=-1\r\n",
     {{"1001", "一"}, {"1002", ""}, {"1003", "三"}},
     -1,
     "1002"},
    {"NothingSelectedWithoutEmptyTitle", "[配置]\r\n默认项目=-1\r\n", kFourProjects, -1, "typed"},
    {"BelowMinusOne", "[配置]\r\n默认项目=-5\r\n", kFourProjects, -1, "typed"},
    {"NotANumber", "[配置]\r\n默认项目=abc\r\n", kFourProjects, 0, "1001"},
    {"DigitsThenText", "[配置]\r\n默认项目=2号\r\n", kFourProjects, 2, "1003"},
    {"EmptyList", "[配置]\r\n默认项目=2\r\n", {}, -1, "typed"},
    {"Quoted", "[配置]\r\n默认项目=\"2\"\r\n", kFourProjects, 2, "1003"},
    {"SingleQuoted", "[配置]\r\n默认项目='1'\r\n", kFourProjects, 1, "1002"},
};

// gtest needs these names to be unique within the suite, so a new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(PzIni, DefaultSelection, ::testing::ValuesIn(kDefaultCases),
                         vorpa::testing::NameField());

class SetDefaultProjectTest : public ::testing::Test {
  protected:
    // Must stay the first member: iniPath and state are initialised from it, in declaration order.
    testing::TempDir dir;
    std::string iniPath = dir.file("pz.ini");
    AppState state{settingsIn(dir)};
    testing::InMemoryWindow window;
};

TEST_F(SetDefaultProjectTest, BeforeAnyLoginStoresMinusOne) {
    window.type(ControlId::编辑框_项目ID, "1002");  // a typed ID is not what gets stored

    setDefaultProject(state, window);

    EXPECT_EQ(window.statusText(1), gbk("已设置\"-1\"为默认"));
    EXPECT_EQ(storedDefault(iniPath), "-1");
}

TEST_F(SetDefaultProjectTest, StoredChoiceIsSelectedAfterARestart) {
    load(state, window, kFourProjects);
    window.setComboSelection(2);

    setDefaultProject(state, window);
    EXPECT_EQ(window.statusText(1), gbk("已设置\"2\"为默认"));

    // A new state and a new window share only the directory with the first pair, so position 2 can
    // only come back through pz.ini.
    AppState restarted(settingsIn(dir));
    testing::InMemoryWindow freshWindow;
    load(restarted, freshWindow, kFourProjects);
    EXPECT_EQ(freshWindow.comboSelection(), 2);
    EXPECT_EQ(freshWindow.editText(ControlId::编辑框_项目ID), "1003");
}

TEST_F(SetDefaultProjectTest, KeepsEverythingElseInTheFileByteForByte) {
    // Builds the whole file around one value, so before and after may differ only there. The same
    // key under another section, the comments, the blanks around a value and the trailing section
    // would each reveal a careless rewrite.
    const auto fileWith = [](std::string_view value) {
        return gbk("; 用户的注释\r\n[其他]\r\n默认项目=7\r\nkey = spaced value \r\n\r\n") +
               gbk("[配置]\r\n; 配置说明\r\n默认项目=") + std::string(value) +
               gbk("\r\n窗口=最大\r\n[尾部]\r\nx=1\r\n");
    };
    writeFileBytes(iniPath, fileWith("0"));
    load(state, window, kFourProjects);
    window.setComboSelection(3);

    setDefaultProject(state, window);

    EXPECT_EQ(readFileBytes(iniPath), fileWith("3"));
    EXPECT_EQ(window.statusText(1), gbk("已设置\"3\"为默认"));
}

TEST_F(SetDefaultProjectTest, ReadOnlyDirectoryReportsTheFailure) {
    namespace fs = std::filesystem;
    // Read and execute without write: entries can be reached, but none can be created.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string probe = dir.file("probe");
    writeFileBytes(probe, "x");
    // Root ignores permission bits, so the probe file tells whether the restriction really holds
    // for this user.
    if (fs::exists(probe)) {
        GTEST_SKIP() << "the directory stays writable for this user (root?)";
    }
    // A known text first, so the failure message below must come from the call.
    window.setStatusText(1, "before");

    setDefaultProject(state, window);

    EXPECT_EQ(window.statusText(1), gbk("设置默认项目失败"));
    EXPECT_FALSE(fs::exists(iniPath));
}

// A pz.ini that is a link (planted to name ~/.profile) is refused: the file it names gains
// nothing, and the link stays as it was.
TEST_F(SetDefaultProjectTest, LinkInPlaceOfTheFileIsRefused) {
    namespace fs = std::filesystem;
    const std::string profile = dir.file("profile");
    writeFileBytes(profile, "export PATH=/usr/bin\n");
    // The target exists and is writable, so a write through the link would succeed; the failure
    // expected below is therefore a refusal, not a missing file.
    fs::create_symlink(profile, iniPath);

    setDefaultProject(state, window);

    EXPECT_EQ(window.statusText(1), gbk("设置默认项目失败"));
    EXPECT_EQ(readFileBytes(profile), "export PATH=/usr/bin\n");
    // is_symlink looks at the link itself, so replacing it with a regular file would fail here.
    EXPECT_TRUE(fs::is_symlink(iniPath));
}

// Uses TEST with its own suite name, since gtest does not allow TEST and TEST_F to share one; the
// fixture's path would be writable.
TEST(SetDefaultProject, UnwritablePathReportsTheFailure) {
    testing::TempDir dir;
    // A directory that does not exist cannot take the file, whoever runs the test.
    AppState state(
        testSettings("http://127.0.0.1:9", {.settingsFilePath = dir.file("missing/pz.ini")}));
    testing::InMemoryWindow window;

    setDefaultProject(state, window);

    EXPECT_EQ(window.statusText(1), gbk("设置默认项目失败"));
}

}  // namespace
}  // namespace vorpa
