// The session file keeps every byte of what it holds and refuses what is not one.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cli/SessionFile.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa::testing {
namespace {

namespace fs = std::filesystem;

// Saves sessions to disk and loads them back, checking the fields, the problem texts and the
// file's mode. SetUp gives each test its own new folder, and TearDown deletes it with whatever the
// test left. The path lies in a subfolder that SetUp does not create: the round trip relies on
// saveSession making it, while tests that write the file themselves create it first.
class SessionFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vorpa-session-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs the string's own writable buffer.
        folder = mkdtemp(pattern.data());
        path = (folder / "deeper" / "cli-session").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
    std::string path;
};

TEST_F(SessionFileTest, KeepsGbkTextsAndCookieLinesByteForByte) {
    cli::Session session;
    session.service = "http://127.0.0.1:8080";
    // A token with every kind of byte the escaping must carry: GBK, "%", "=", a space, a tab,
    // a line break.
    session.login = {gbk("小明"), "a%b=c d\te\nf"};
    session.number = "13800000001";
    session.cookies = {"#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tvorpa_session\tS1",
                       "127.0.0.1\tFALSE\t/\tFALSE\t0\tother\tx=y"};
    ASSERT_EQ(cli::saveSession(path, session), "");

    const cli::LoadedSession loaded = cli::loadSession(path);
    ASSERT_EQ(loaded.problem, "");
    ASSERT_TRUE(loaded.session);
    EXPECT_EQ(loaded.session->service, session.service);
    EXPECT_EQ(loaded.session->login.userId, session.login.userId);
    EXPECT_EQ(loaded.session->login.token, session.login.token);
    EXPECT_EQ(loaded.session->number, session.number);
    EXPECT_EQ(loaded.session->cookies, session.cookies);
}

TEST_F(SessionFileTest, MissingFileIsNoSessionAndNoProblem) {
    const cli::LoadedSession loaded = cli::loadSession(path);
    EXPECT_FALSE(loaded.session);
    EXPECT_EQ(loaded.problem, "");
    // Removing what is not there counts as success.
    EXPECT_EQ(cli::removeSession(path), "");
}

TEST_F(SessionFileTest, ForeignOrDamagedFilesAreRefused) {
    fs::create_directories(fs::path(path).parent_path());
    // The first text lacks the vorpa-cli-session line; the second has it, but its token is %4, an
    // escape one hex digit short. Both must give a problem text, unlike a missing file.
    for (const char* content : {"uid=x\ntoken=y\n", "vorpa-cli-session=1\ntoken=%4\n"}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        const cli::LoadedSession loaded = cli::loadSession(path);
        EXPECT_FALSE(loaded.session) << content;
        EXPECT_NE(loaded.problem, "") << content;
    }
}

TEST_F(SessionFileTest, ReplacesAnOpenFileWithAPrivateOne) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "vorpa-cli-session=1\n";
    // Set outright, because the umask decides the mode the stream created the file with.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(cli::saveSession(path, cli::Session{}), "");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // 07777 drops the file type bits of st_mode, so 0644 must have become exactly 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace vorpa::testing
