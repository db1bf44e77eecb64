// Where pz.ini lives: beside the executable for a build tree or an unpacked folder, per user
// for an installed program; and the per-user folder made on the first save.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "actions/AccountActions.h"
#include "projects/ProjectList.h"
#include "projects/SetDefaultProject.h"
#include "protocol/ProjectListReply.h"
#include "tests/startup/StartupTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"
#include "util/IniFile.h"
#include "util/SettingsLocation.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;
using vorpa::testing::testSettings;

namespace fs = std::filesystem;
using testing::fakeEnvironment;
using testing::ScratchFolder;

struct SystemFolderCase {
    const char* name;
    const char* folder;
    bool system;
};

void PrintTo(const SystemFolderCase& c, std::ostream* os) {
    *os << c.name;
}

class SystemFolderTest : public ::testing::TestWithParam<SystemFolderCase> {};

TEST_P(SystemFolderTest, PrefixDecides) {
    EXPECT_EQ(isSystemFolder(GetParam().folder), GetParam().system) << GetParam().folder;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SystemFolderTest,
    ::testing::Values(SystemFolderCase{"UsrBin", "/usr/bin", true},
                      SystemFolderCase{"UsrItself", "/usr", true},
                      SystemFolderCase{"UsrLocalBin", "/usr/local/bin", true},
                      SystemFolderCase{"Bin", "/bin", true},
                      SystemFolderCase{"OptFolder", "/opt/vorpa-sms/bin", true},
                      SystemFolderCase{"TrailingSlash", "/usr/bin/", true},
                      SystemFolderCase{"SameStartOtherName", "/usrlocal/bin", false},
                      SystemFolderCase{"OptimalIsNotOpt", "/optimal", false},
                      SystemFolderCase{"HomeFolder", "/home/li/vorpa-sms", false},
                      SystemFolderCase{"BuildTree", "/work/vorpa/build/app", false},
                      SystemFolderCase{"DotDotLeavesUsr", "/usr/../home/li/app", false},
                      SystemFolderCase{"TmpFolder", "/tmp/unpacked", false}),
    vorpa::testing::NameField());

TEST(PerUserSettingsPath, XdgConfigHomeWhenAbsolute) {
    EXPECT_EQ(perUserSettingsPath(
                  fakeEnvironment({{"XDG_CONFIG_HOME", "/home/li/.cfg"}, {"HOME", "/home/li"}})),
              "/home/li/.cfg/vorpa-sms/pz.ini");
}

TEST(PerUserSettingsPath, DotConfigInHomeWhenXdgIsUnsetEmptyOrRelative) {
    for (const auto& environment :
         {fakeEnvironment({{"HOME", "/home/li"}}),
          fakeEnvironment({{"HOME", "/home/li"}, {"XDG_CONFIG_HOME", ""}}),
          fakeEnvironment({{"HOME", "/home/li"}, {"XDG_CONFIG_HOME", "relative/cfg"}})}) {
        EXPECT_EQ(perUserSettingsPath(environment), "/home/li/.config/vorpa-sms/pz.ini");
    }
}

TEST(PerUserSettingsPath, AccountHomeWhenHomeIsUnset) {
    const std::string path = perUserSettingsPath(fakeEnvironment({}));
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.ends_with("/.config/vorpa-sms/pz.ini")) << path;
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
}

// The rule, on real folders. The scratch folder stands for a system folder where a case says
// so, since the tests may run as root, who can write anywhere.
struct LocationCase {
    const char* name;
    bool iniAlreadyBeside;
    bool systemFolder;
    bool expectBeside;
};

void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.name;
}

class LocationRuleTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocationRuleTest, BesideOrPerUser) {
    const LocationCase& c = GetParam();
    ScratchFolder scratch;
    const std::string bin = scratch.folder("prefix/bin");
    if (c.iniAlreadyBeside) {
        std::ofstream(bin + "/pz.ini") << "";
    }
    const std::string prefix = scratch.path("prefix");
    const std::string_view systemFolders[] = {prefix};
    const auto environment = fakeEnvironment({{"XDG_CONFIG_HOME", scratch.path("config")}});

    const SettingsFile file = locateSettingsFile(
        bin, environment,
        c.systemFolder ? std::span<const std::string_view>(systemFolders) : kSystemFolders);

    if (c.expectBeside) {
        EXPECT_EQ(file.path, bin + "/pz.ini");
        EXPECT_FALSE(file.perUser);
    } else {
        EXPECT_EQ(file.path, scratch.path("config/vorpa-sms/pz.ini"));
        EXPECT_TRUE(file.perUser);
    }
    // Locating the file makes nothing.
    EXPECT_FALSE(fs::exists(scratch.path("config")));
}

INSTANTIATE_TEST_SUITE_P(
    Rule, LocationRuleTest,
    ::testing::Values(LocationCase{"WritableFolderKeepsItBeside", false, false, true},
                      LocationCase{"ExistingFileStaysBeside", true, false, true},
                      LocationCase{"SystemFolderGoesPerUser", false, true, false},
                      LocationCase{"ExistingFileInSystemFolderStaysBeside", true, true, true}),
    vorpa::testing::NameField());

// A folder beside the executable, or a pz.ini in it, that another user could have written (a
// copy run from a shared folder such as /tmp) is not used: the per-user file is, and the
// reason says why.
struct UntrustedCase {
    const char* name;
    bool needsRoot;  // making a file of another user does
    // Changes the folder `bin` (holding an ordinary pz.ini at `ini`) into the case.
    void (*plant)(const std::string& bin, const std::string& ini);
    const char* reason;  // what the reason says after the path
};

void PrintTo(const UntrustedCase& c, std::ostream* os) {
    *os << c.name;
}

class UntrustedBesideTest : public ::testing::TestWithParam<UntrustedCase> {};

TEST_P(UntrustedBesideTest, GoesPerUserAndSaysWhy) {
    const UntrustedCase& c = GetParam();
    if (c.needsRoot && !testing::canMakeFilesOfAnotherUser()) {
        GTEST_SKIP() << "making a file of another user needs root";
    }
    ScratchFolder scratch;
    const std::string bin = scratch.folder("shared");
    const std::string ini = bin + "/pz.ini";
    std::ofstream(ini) << "[x]\r\n";
    chmod(ini.c_str(), 0644);
    c.plant(bin, ini);

    const SettingsFile file =
        locateSettingsFile(bin, fakeEnvironment({{"XDG_CONFIG_HOME", scratch.path("config")}}));

    EXPECT_EQ(file.path, scratch.path("config/vorpa-sms/pz.ini"));
    EXPECT_TRUE(file.perUser);
    EXPECT_NE(file.reason.find(c.reason), std::string::npos) << file.reason;
    EXPECT_TRUE(file.reason.starts_with("not beside the executable: ")) << file.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UntrustedBesideTest,
    ::testing::Values(
        UntrustedCase{"StickyFolderOpenToAll", false,
                      [](const std::string& bin, const std::string&) { chmod(bin.c_str(), 01777); },
                      "can be written by other users (mode 1777)"},
        UntrustedCase{"GroupWritableFolder", false,
                      [](const std::string& bin, const std::string&) { chmod(bin.c_str(), 0775); },
                      "can be written by other users (mode 0775)"},
        UntrustedCase{"GroupWritableFile", false,
                      [](const std::string&, const std::string& ini) { chmod(ini.c_str(), 0664); },
                      "pz.ini can be written by other users (mode 0664)"},
        UntrustedCase{"FileIsALink", false,
                      [](const std::string& bin, const std::string& ini) {
                          fs::rename(ini, bin + "/elsewhere.ini");
                          fs::create_symlink(bin + "/elsewhere.ini", ini);
                      },
                      "pz.ini is a symbolic link, not a regular file"},
        UntrustedCase{"FileIsAPipe", false,
                      [](const std::string&, const std::string& ini) {
                          fs::remove(ini);
                          mkfifo(ini.c_str(), 0600);
                      },
                      "pz.ini is a named pipe, not a regular file"},
        UntrustedCase{
            "FileOfAnotherUser", true,
            [](const std::string&, const std::string& ini) { testing::giveToOtherUser(ini); },
            "pz.ini belongs to another user (uid 65534)"},
        UntrustedCase{"FolderOfAnotherUser", true,
                      [](const std::string& bin, const std::string& ini) {
                          fs::remove(ini);
                          testing::giveToOtherUser(bin);
                      },
                      "belongs to another user (uid 65534)"}),
    vorpa::testing::NameField());

TEST(LocationRule, ReasonSaysWhyBesideTheExecutable) {
    ScratchFolder scratch;
    const std::string bin = scratch.folder("unpacked");
    const auto environment = fakeEnvironment({{"XDG_CONFIG_HOME", scratch.path("config")}});
    EXPECT_EQ(locateSettingsFile(bin, environment).reason,
              "beside the executable: its folder is writable by you alone");
    std::ofstream(bin + "/pz.ini") << "";
    EXPECT_EQ(locateSettingsFile(bin, environment).reason,
              "beside the executable: a pz.ini is there");
}

TEST(LocationRule, UnwritableFolderGoesPerUser) {
    ScratchFolder scratch;
    const std::string bin = scratch.folder("unpacked");
    chmod(bin.c_str(), 0555);
    if (access(bin.c_str(), W_OK) == 0) {
        chmod(bin.c_str(), 0755);
        GTEST_SKIP() << "the folder stays writable for this user (root?); the system-folder "
                        "cases cover the per-user side";
    }
    const SettingsFile file =
        locateSettingsFile(bin, fakeEnvironment({{"XDG_CONFIG_HOME", scratch.path("config")}}));
    chmod(bin.c_str(), 0755);
    EXPECT_EQ(file.path, scratch.path("config/vorpa-sms/pz.ini"));
    EXPECT_TRUE(file.perUser);
}

TEST(LocationRule, UnknownExecutableFolderGoesPerUser) {
    const SettingsFile file =
        locateSettingsFile("", fakeEnvironment({{"XDG_CONFIG_HOME", "/home/li/.config"}}));
    EXPECT_EQ(file.path, "/home/li/.config/vorpa-sms/pz.ini");
    EXPECT_TRUE(file.perUser);
}

TEST(ExecutableFolder, IsTheFolderOfThisTest) {
    const std::string folder = executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "startup_tests"));
}

TEST(MakeSettingsFolder, MakesEveryMissingFolderForTheUserAlone) {
    ScratchFolder scratch;
    const std::string path = scratch.path("config/vorpa-sms/pz.ini");

    ASSERT_TRUE(makeSettingsFolder(path));

    for (const char* made : {"config", "config/vorpa-sms"}) {
        struct stat info {};
        ASSERT_EQ(stat(scratch.path(made).c_str(), &info), 0) << made;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(makeSettingsFolder(path)) << "an existing folder is fine";
}

TEST(MakeSettingsFolder, FileInTheWayFails) {
    ScratchFolder scratch;
    std::ofstream(scratch.path("config")) << "not a folder";
    EXPECT_FALSE(makeSettingsFolder(scratch.path("config/vorpa-sms/pz.ini")));
}

// The set-default button with the per-user file: the first save makes the folder and the file.
TEST(PerUserSave, FirstSaveMakesTheFolderAndTheFile) {
    ScratchFolder scratch;
    const std::string path = scratch.path("config/vorpa-sms/pz.ini");
    AppSettings settings = testSettings("http://127.0.0.1:9", {.settingsFilePath = path});
    settings.makeSettingsFolderOnSave = true;
    AppState state(std::move(settings));
    testing::InMemoryWindow window;
    window.insertComboItem(0, "a");
    window.insertComboItem(1, "b");
    window.setComboSelection(1);

    setDefaultProject(state, window);

    EXPECT_EQ(window.statusText(1), gbk("已设置\"1\"为默认"));
    EXPECT_EQ(readIniValue(path, gbk("配置"), gbk("默认项目")), "1");
}

TEST(PerUserSave, FolderThatCannotBeMadeReportsTheFailure) {
    ScratchFolder scratch;
    std::ofstream(scratch.path("config")) << "not a folder";
    AppSettings settings = testSettings(
        "http://127.0.0.1:9", {.settingsFilePath = scratch.path("config/vorpa-sms/pz.ini")});
    settings.makeSettingsFolderOnSave = true;
    AppState state(std::move(settings));
    testing::InMemoryWindow window;

    setDefaultProject(state, window);

    EXPECT_EQ(window.statusText(1), gbk("设置默认项目失败"));
}

}  // namespace
}  // namespace vorpa
