// vorpa-cli and its files as another local user could meddle with them: the session folder and
// file must be the user's own and closed to others, a pipe never stalls a command, a session
// without its service address is damaged, and a pz.ini planted beside a copy run from a shared
// folder is not read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>

#include "sim/SimServer.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TestText.h"

namespace vorpa::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Environment = std::map<std::string, std::string>;

// A command that waits on a pipe would run until killed; this is far more than any refusal
// takes.
constexpr auto kLimit = 20s;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string sessionText(const std::string& serviceLine) {
    return "vorpa-cli-session=1\n" + serviceLine + "uid=u123\ntoken=tok456\nnumber=13812345678\n";
}

class CliFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vorpa-cli-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        folder = (root / "state" / "vorpa-sms").string();
        file = folder + "/cli-session";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    Environment environment(const std::string& serviceUrl) const {
        return {{"HOME", root.string()},
                {"XDG_STATE_HOME", (root / "state").string()},
                {"XDG_CONFIG_HOME", (root / "config").string()},
                {"VORPA_SERVICE_URL", serviceUrl},
                {"LANG", "C.UTF-8"}};
    }
    // A session file as vorpa-cli writes it: folder 0700, file 0600.
    void writeSession(const std::string& text) const {
        fs::create_directories(folder);
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
        std::ofstream(file, std::ios::binary) << text;
        ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    }
    static CliResult run(const std::vector<std::string>& arguments, const Environment& env,
                         const std::string& input = {}) {
        CliProcess process(arguments, env, input);
        return process.finish(kLimit);
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
    std::string folder;
    std::string file;
};

// --- the session folder ------------------------------------------------------------------------

struct FolderCase {
    const char* name;
    bool needsRoot;
    mode_t mode;
    bool otherUsers;  // the folder reached is another user's, through a link
    const char* why;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class UnsafeSessionFolder : public CliFilesTest,
                            public ::testing::WithParamInterface<FolderCase> {};

// Another user who can write the folder could put their own login in it (the victim would
// rent on their account) or read the token: every command is refused, the login too, before
// anything is sent.
TEST_P(UnsafeSessionFolder, RefusesEveryCommandBeforeSendingAnything) {
    const FolderCase& c = GetParam();
    if (c.needsRoot && !canMakeFilesOfAnotherUser()) {
        GTEST_SKIP() << "making a folder of another user needs root";
    }
    FakeService service;
    service.replyAlways("1");
    writeSession(sessionText("service=" + service.baseUrl() + "\n"));
    if (c.otherUsers) {
        const fs::path theirs = root / "theirs";
        fs::rename(folder, theirs);
        ASSERT_TRUE(giveToOtherUser(theirs.string()));
        ASSERT_TRUE(giveToOtherUser((theirs / "cli-session").string()));
        ASSERT_EQ(chmod(theirs.c_str(), c.mode), 0);
        fs::create_directory_symlink(theirs, folder);
    } else {
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    }
    const std::string before = readFile(file);
    const Environment env = environment(service.baseUrl());

    for (const auto& [arguments, input] :
         {std::pair<std::vector<std::string>, std::string>{{"rent", "--project", "1001"}, ""},
          {{"balance"}, ""},
          {{"login", "vorpa"}, "secret\n"}}) {
        const CliResult r = run(arguments, env, input);
        EXPECT_EQ(r.exitStatus, 2) << arguments[0] << ": " << r.err;
        EXPECT_TRUE(contains(r.err, "the session folder " + folder + " " + c.why)) << r.err;
    }
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_EQ(readFile(file), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsafeSessionFolder,
                         ::testing::Values(FolderCase{"OpenToAll", false, 0777, false,
                                                      "can be written by other users (mode 0777)"},
                                           FolderCase{"GroupWritable", false, 0770, false,
                                                      "can be written by other users (mode 0770)"},
                                           FolderCase{"LinkToAnotherUsersFolder", true, 0777, true,
                                                      "belongs to another user (uid 65534)"}),
                         NameField());

// --- the session file --------------------------------------------------------------------------

struct FileCase {
    const char* name;
    bool needsRoot;
    void (*plant)(const std::string& file);  // turns the private session file into the case
    const char* why;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class UnsafeSessionFile : public CliFilesTest, public ::testing::WithParamInterface<FileCase> {};

// The file is not read (a pipe is not waited on): exit 2, the path and why, and a new login as
// the way out; nothing is sent.
TEST_P(UnsafeSessionFile, IsRefusedWithoutWaiting) {
    const FileCase& c = GetParam();
    if (c.needsRoot && !canMakeFilesOfAnotherUser()) {
        GTEST_SKIP() << "making a file of another user needs root";
    }
    FakeService service;
    service.replyAlways("1");
    writeSession(sessionText("service=" + service.baseUrl() + "\n"));
    c.plant(file);

    const CliResult r = run({"balance"}, environment(service.baseUrl()));

    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "the session file " + file + " " + c.why)) << r.err;
    EXPECT_TRUE(contains(r.err, "log in again")) << r.err;
    EXPECT_EQ(service.requestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsafeSessionFile,
    ::testing::Values(FileCase{"ReadableByOthers", false,
                               [](const std::string& f) { chmod(f.c_str(), 0644); },
                               "can be read by other users (mode 0644)"},
                      FileCase{"AnotherUsersFile", true,
                               [](const std::string& f) { giveToOtherUser(f); },
                               "belongs to another user (uid 65534)"},
                      FileCase{"Link", false,
                               [](const std::string& f) {
                                   fs::rename(f, f + ".real");
                                   fs::create_symlink(f + ".real", f);
                               },
                               "is a symbolic link, which is never followed"},
                      FileCase{"NamedPipe", false,
                               [](const std::string& f) {
                                   fs::remove(f);
                                   mkfifo(f.c_str(), 0600);
                               },
                               "is a named pipe, not a regular file"}),
    NameField());

// A new login replaces a file another user put there with the user's own, private one.
TEST_F(CliFilesTest, LoginReplacesAFileOfAnotherUser) {
    if (!canMakeFilesOfAnotherUser()) {
        GTEST_SKIP() << "making a file of another user needs root";
    }
    sim::SimServer sim;
    ASSERT_GT(sim.start(), 0);
    writeSession(sessionText("service=" + sim.baseUrl() + "\n"));
    ASSERT_TRUE(giveToOtherUser(file));

    const CliResult r = run({"login", "vorpa"}, environment(sim.baseUrl()), "vorpa123\n");

    ASSERT_EQ(r.exitStatus, 0) << r.err;
    struct stat info {};
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(run({"balance"}, environment(sim.baseUrl())).exitStatus, 0);
}

// Without its service address the token could go wherever VORPA_SERVICE_URL points: such a
// file is damaged.
TEST_F(CliFilesTest, SessionWithoutItsServiceIsDamaged) {
    FakeService elsewhere;
    elsewhere.replyAlways("1");
    for (const char* serviceLine : {"", "service=\n"}) {
        writeSession(sessionText(serviceLine));
        const CliResult r = run({"balance"}, environment(elsewhere.baseUrl()));
        EXPECT_EQ(r.exitStatus, 2) << r.err;
        EXPECT_TRUE(contains(r.err, file + " is damaged (it names no service address)")) << r.err;
        EXPECT_TRUE(contains(r.err, "log in again")) << r.err;
    }
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

// --- the settings file -------------------------------------------------------------------------

TEST_F(CliFilesTest, SettingsThatAreAPipeAreRefusedWithoutWaiting) {
    FakeService service;
    service.replyAlways("1");
    const std::string pipe = (root / "pz.ini").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    const CliResult r = run({"--settings", pipe, "projects"}, environment(service.baseUrl()));

    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "the settings file " + pipe + " is a named pipe")) << r.err;
    EXPECT_EQ(service.requestCount(), 0u);
}

// A copy of vorpa-cli run from a folder open to all (a shared temporary or download folder)
// does not read the pz.ini another user put beside it: the login goes to the address of the
// user's own pz.ini, never to the planted one. --help says which file and why.
TEST_F(CliFilesTest, PzIniPlantedBesideACopyInASharedFolderIsNotRead) {
    FakeService planted;
    planted.replyAlways("1");
    FakeService own;
    own.replyAlways("1");
    const fs::path shared = root / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string copy = (shared / "vorpa-cli").string();
    fs::copy_file(VORPA_CLI_PATH, copy);
    std::ofstream(shared / "pz.ini", std::ios::binary)
        << gbk("[服务]\r\n地址=" + planted.baseUrl() + "\r\n");
    fs::create_directories(root / "config" / "vorpa-sms");
    std::ofstream(root / "config" / "vorpa-sms" / "pz.ini", std::ios::binary)
        << gbk("[服务]\r\n地址=" + own.baseUrl() + "\r\n");
    Environment env = environment("");
    env.erase("VORPA_SERVICE_URL");

    CliProcess login({"login", "vorpa"}, env, "secret\n", false, copy);
    const CliResult r = login.finish(kLimit);
    ASSERT_TRUE(r.exitStatus.has_value()) << r.err;
    EXPECT_EQ(planted.requestCount(), 0u);
    EXPECT_GE(own.requestCount(), 1u) << r.err;

    CliProcess help({"--help"}, env, "", false, copy);
    const CliResult h = help.finish(kLimit);
    EXPECT_EQ(h.exitStatus, 0);
    EXPECT_TRUE(contains(h.out, (root / "config" / "vorpa-sms" / "pz.ini").string() +
                                    " (not beside the executable: the executable's folder " +
                                    shared.string() +
                                    " can be written by other users (mode 1777))"))
        << h.out;
}

}  // namespace
}  // namespace vorpa::testing
