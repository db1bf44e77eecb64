// INI files on disk: reading, writing (atomically or in place, keeping owner, mode and old
// content), and the integer reading of stored values.

#include "tests/support/TestText.h"
#include "util/IniFile.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "util/Encoding.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "pz.ini").string();
        section_ = gbk("配置");
        key_ = gbk("默认项目");
    }
    void TearDown() override {
        std::error_code error;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(dir_, error);
    }

    void writeFile(const std::string& content) const {
        std::ofstream(path_, std::ios::binary) << content;
    }
    std::string readFile() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
    std::size_t filesInDir() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    // Runs `body` in a child process and gives its result. With `unprivileged` and this process
    // running as root, the child first becomes an unprivileged user, for whom the permissions of
    // files and folders hold; nothing when that is not possible.
    static std::optional<bool> inChild(const std::function<bool()>& body, bool unprivileged) {
        const pid_t pid = ::fork();
        if (pid < 0) {
            return std::nullopt;
        }
        if (pid == 0) {
            if (unprivileged && ::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 ||
                 ::setresgid(kUnprivileged, kUnprivileged, kUnprivileged) != 0 ||
                 ::setresuid(kUnprivileged, kUnprivileged, kUnprivileged) != 0)) {
                ::_exit(kCannotDrop);
            }
            ::_exit(body() ? 0 : 1);
        }
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) == kCannotDrop) {
            return std::nullopt;
        }
        return WEXITSTATUS(status) == 0;
    }

    // Runs `body` as a user who may write pz.ini but not create a file in its folder: this user
    // with the folder made read-only, or, for root, an unprivileged owner of the file in a
    // folder of root's.
    std::optional<bool> asUserWithoutFolderRights(const std::function<bool()>& body) const {
        if (::geteuid() != 0) {
            fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
            return inChild(body, false);
        }
        if (!reachableByAll(dir_)) {
            return std::nullopt;
        }
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        if (fs::exists(path_) && ::chown(path_.c_str(), kUnprivileged, kUnprivileged) != 0) {
            return std::nullopt;
        }
        return inChild(body, true);
    }

    static bool reachableByAll(const fs::path& dir) {
        for (fs::path p = dir.parent_path(); !p.empty(); p = p.parent_path()) {
            struct stat info {};
            if (::stat(p.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
                return false;
            }
            if (p == p.root_path()) {
                break;
            }
        }
        return true;
    }

    // In a child: writes beyond `bytes` fail with EFBIG, as on a full disk.
    static void limitFileSize(std::size_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

    static ino_t inodeOf(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    static constexpr uid_t kUnprivileged = 65534;  // "nobody"
    static constexpr int kCannotDrop = 3;

    fs::path dir_;
    std::string path_;
    std::string section_;
    std::string key_;
};

TEST_F(IniFileTest, MissingFileReadsEmpty) {
    EXPECT_EQ(readIniValue(path_, section_, key_), "");
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, WriteCreatesFileThatReadsBack) {
    ASSERT_TRUE(writeIniValue(path_, section_, key_, "3"));
    EXPECT_EQ(readFile(), section_.insert(0, "[") + "]\r\n" + key_ + "=3\r\n");
    EXPECT_EQ(readIniValue(path_, gbk("配置"), key_), "3");
    ASSERT_TRUE(writeIniValue(path_, gbk("配置"), key_, "-1"));
    EXPECT_EQ(readIniValue(path_, gbk("配置"), key_), "-1");
    EXPECT_EQ(filesInDir(), 1U);  // no temporary file left behind
}

TEST_F(IniFileTest, WriteKeepsEveryOtherLineByteForByte) {
    const std::string before = "; settings\r\n[Window]\nLeft = 10\r\n\r\n[" + section_ + "]\r\n" +
                               key_ + " = 1 \r\nOther=x\n\n[Last]\nk=v";
    writeFile(before);
    ASSERT_TRUE(writeIniValue(path_, section_, key_, "7"));
    const std::string after = "; settings\r\n[Window]\nLeft = 10\r\n\r\n[" + section_ + "]\r\n" +
                              key_ + " =7\r\nOther=x\n\n[Last]\nk=v";
    EXPECT_EQ(readFile(), after);

    ASSERT_TRUE(writeIniValue(path_, "Last", "added", "1"));
    EXPECT_EQ(readFile(), after + "\r\nadded=1\r\n");
    EXPECT_EQ(readIniValue(path_, "last", "K"), "v");
    EXPECT_EQ(readIniValue(path_, "WINDOW", "left"), "10");
}

TEST_F(IniFileTest, NamesIgnoreCaseAndBlanks) {
    writeFile("[ Config ]\r\n  Default Item\t=\t 42 \r\n");
    EXPECT_EQ(readIniValue(path_, "config", "DEFAULT ITEM"), "42");
    EXPECT_EQ(readIniValue(path_, "config", "default"), "");
}

TEST_F(IniFileTest, ValueIsCutAtBufferSize) {
    const std::string longValue(kIniValueLimit + 100, 'x');
    ASSERT_TRUE(writeIniValue(path_, "s", "k", longValue));
    EXPECT_EQ(readIniValue(path_, "s", "k"), std::string(10239, 'x'));
    ASSERT_TRUE(writeIniValue(path_, "s", "k", std::string(kIniValueLimit, 'y')));
    EXPECT_EQ(readIniValue(path_, "s", "k"), std::string(10239, 'y'));
}

// A folder that lets this user write the file but not create one beside it: the file is
// rewritten in place, keeping its inode.
TEST_F(IniFileTest, ReadOnlyFolderRewritesTheFileInPlace) {
    writeFile("; note\r\n[s]\r\nk=1\r\n");
    const ino_t inode = inodeOf(path_);
    const auto written =
        asUserWithoutFolderRights([&] { return writeIniValue(path_, "s", "k", "2"); });
    if (!written) {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    EXPECT_TRUE(*written);
    EXPECT_EQ(readFile(), "; note\r\n[s]\r\nk=2\r\n");
    EXPECT_EQ(inodeOf(path_), inode);
    EXPECT_EQ(filesInDir(), 1U);
}

// A value that grows the file, and one that shrinks it, rewritten in place.
TEST_F(IniFileTest, InPlaceRewriteGrowsAndShrinksTheFile) {
    writeFile("[s]\r\nk=12345\r\n[t]\r\nx=y\r\n");
    const auto written = asUserWithoutFolderRights([&] {
        return writeIniValue(path_, "s", "k", std::string(300, 'v')) &&
               writeIniValue(path_, "t", "x", "") && writeIniValue(path_, "s", "k", "9");
    });
    if (!written) {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    EXPECT_TRUE(*written);
    EXPECT_EQ(readFile(), "[s]\r\nk=9\r\n[t]\r\nx=\r\n");
}

// A write that runs out of room (a file-size limit stands in for a full disk, for root too)
// fails and leaves the old content, by either route.
TEST_F(IniFileTest, WriteThatRunsOutOfRoomKeepsTheOldContent) {
    const std::string old = "[s]\r\nk=1\r\n";
    const std::string longValue(4096, 'v');
    for (const bool folderWritable : {true, false}) {
        SCOPED_TRACE(folderWritable ? "writable folder" : "read-only folder");
        writeFile(old);
        const auto write = [&] {
            limitFileSize(old.size() + 8);
            return writeIniValue(path_, "s", "k", longValue);
        };
        const auto written =
            folderWritable ? inChild(write, false) : asUserWithoutFolderRights(write);
        if (!written) {
            GTEST_SKIP() << "no unprivileged user to run as";
        }
        EXPECT_FALSE(*written);
        EXPECT_EQ(readFile(), old);
        EXPECT_EQ(filesInDir(), 1U);
    }
}

// Where a file can be made beside it, the replacement is atomic (a new inode) and takes the old
// file's owner, group and mode.
TEST_F(IniFileTest, AtomicReplacementKeepsOwnerGroupAndMode) {
    writeFile("[s]\r\nk=1\r\n");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path_.c_str(), kUnprivileged, kUnprivileged), 0);
    }
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    const ino_t inode = inodeOf(path_);
    ASSERT_TRUE(writeIniValue(path_, "s", "k", "2"));
    EXPECT_EQ(readFile(), "[s]\r\nk=2\r\n");
    EXPECT_NE(inodeOf(path_), inode);
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    if (root) {
        EXPECT_EQ(info.st_uid, kUnprivileged);
        EXPECT_EQ(info.st_gid, kUnprivileged);
    }
}

// A writable file of another owner in a folder open to all: a new file could not take that
// owner, so the file is rewritten in place and stays the other owner's.
TEST_F(IniFileTest, FileOfAnotherOwnerIsRewrittenInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a file of another owner needs root";
    }
    writeFile("[s]\r\nk=1\r\n");
    constexpr uid_t kOtherOwner = 1;  // neither root nor the writer
    ASSERT_EQ(::chown(path_.c_str(), kOtherOwner, kOtherOwner), 0);
    ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const ino_t inode = inodeOf(path_);
    const auto written = inChild([&] { return writeIniValue(path_, "s", "k", "2"); }, true);
    if (!written) {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    EXPECT_TRUE(*written);
    EXPECT_EQ(readFile(), "[s]\r\nk=2\r\n");
    EXPECT_EQ(inodeOf(path_), inode);
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherOwner);
    EXPECT_EQ(info.st_gid, kOtherOwner);
    EXPECT_EQ(info.st_mode & 07777, 0666U);
    EXPECT_EQ(filesInDir(), 1U);
}

// Every name of a hard-linked file sees the new value.
TEST_F(IniFileTest, HardLinkedFileChangesUnderEveryName) {
    writeFile("[s]\r\nk=1\r\n");
    const std::string other = (dir_ / "other.ini").string();
    fs::create_hard_link(path_, other);
    ASSERT_TRUE(writeIniValue(other, "s", "k", "2"));
    EXPECT_EQ(readFile(), "[s]\r\nk=2\r\n");
    EXPECT_EQ(inodeOf(path_), inodeOf(other));
}

TEST_F(IniFileTest, MissingFileInReadOnlyFolderFails) {
    const auto written =
        asUserWithoutFolderRights([&] { return writeIniValue(path_, "s", "k", "2"); });
    if (!written) {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    EXPECT_FALSE(*written);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(filesInDir(), 0U);
}

TEST_F(IniFileTest, UnwritablePathsFail) {
    EXPECT_FALSE(writeIniValue(dir_.string(), "s", "k", "1"));  // a directory
    EXPECT_TRUE(fs::is_directory(dir_));
    EXPECT_EQ(readIniValue(dir_.string(), "s", "k"), "");
    writeFile("[s]\r\nk=1\r\n");
    EXPECT_FALSE(writeIniValue(path_ + "/pz.ini", "s", "k", "2"));  // parent is a file
    EXPECT_FALSE(writeIniValue((dir_ / "missing" / "pz.ini").string(), "s", "k", "2"));
    EXPECT_FALSE(writeIniValue("", "s", "k", "2"));
    EXPECT_EQ(readFile(), "[s]\r\nk=1\r\n");
    EXPECT_EQ(filesInDir(), 1U);
}

TEST_F(IniFileTest, RefusesWhatWouldNotStayOnOneLine) {
    writeFile("[s]\r\nk=1\r\n");
    EXPECT_FALSE(writeIniValue(path_, "s", "k", "2\r\n[x]"));
    EXPECT_FALSE(writeIniValue(path_, "s\n", "k", "2"));
    EXPECT_FALSE(writeIniValue(path_, "s", "a=b", "2"));
    EXPECT_FALSE(writeIniValue(path_, "s", "", "2"));
    EXPECT_FALSE(writeIniValue(path_, "s", ";k", "2"));
    EXPECT_EQ(readFile(), "[s]\r\nk=1\r\n");
}

TEST_F(IniFileTest, WriteKeepsFileMode) {
    writeFile("[s]\r\nk=1\r\n");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(writeIniValue(path_, "s", "k", "2"));
    EXPECT_EQ(readFile(), "[s]\r\nk=2\r\n");
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A link in place of pz.ini may name any file of the user's (~/.profile): it is neither written
// through nor replaced, and not read either.
TEST_F(IniFileTest, LinkIsNeverFollowed) {
    const std::string named = (dir_ / "profile").string();
    std::ofstream(named, std::ios::binary) << "[s]\r\nk=1\r\n";
    fs::create_symlink(named, path_);
    EXPECT_FALSE(writeIniValue(path_, "s", "k", "2"));
    EXPECT_FALSE(writeIniValue(path_, gbk("配置"), key_, "3"));
    EXPECT_EQ(readIniValue(path_, "s", "k"), "");
    EXPECT_TRUE(fs::is_symlink(path_));
    std::ifstream in(named, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[s]\r\nk=1\r\n");
    EXPECT_EQ(filesInDir(), 2U);
}

// A named pipe in place of pz.ini is neither waited on nor replaced. The reads run in a child
// that an alarm ends, so that a read that waits fails the test instead of stalling it.
TEST_F(IniFileTest, NamedPipeIsNotWaitedOn) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    const auto done = inChild(
        [&] {
            ::alarm(20);
            return readIniValue(path_, "s", "k").empty() && !writeIniValue(path_, "s", "k", "2");
        },
        false);
    ASSERT_TRUE(done.has_value()) << "the child did not end by itself";
    EXPECT_TRUE(*done);
    struct stat info {};
    ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(ParseLeadingInt, ReadsLeadingDecimalNumber) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"9", 9},
        {"  -1", -1},
        {"+3x", 3},
        {"\t 12 34", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"x5", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"\n5", 0},  // only spaces and tabs count as blanks
        {"+-5", 0},  // one sign at most
        {"-+5", 0},
        {"--5", 0},
        {"+", 0},
        {"-0", 0},
        {"+2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"00000000000000000000042", 42},
        {"0x10", 0},
        {"1e3", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseLeadingInt(c.text), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace vorpa
