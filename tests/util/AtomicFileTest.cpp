// Replacing a whole file: the new content under the old name in one step, with the mode or the
// attributes asked for, never through a link, and nothing changed or left behind on failure.

#include "util/AtomicFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/OtherUser.h"

namespace vorpa {
namespace {

namespace fs = std::filesystem;
using testing::exitOfChild;
using testing::kOtherUser;

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "target").string();
    }
    void TearDown() override {
        std::error_code error;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(dir_, error);
    }

    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static struct stat statOf(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info;
    }
    std::size_t filesInDir() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(AtomicFileTest, NewFileGetsTheContentAndTheModeLessTheUmask) {
    const mode_t old = ::umask(022);
    const std::error_code error = replaceFile(path_, "one\n", {.createMode = 0666, .keep = {}});
    ::umask(old);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(read(path_), "one\n");
    EXPECT_EQ(statOf(path_).st_mode & 07777, 0644u);
    EXPECT_EQ(filesInDir(), 1u);
}

// A reader that opened the old file keeps reading it whole; the name gives the new one.
TEST_F(AtomicFileTest, ReplacementIsANewFileUnderTheOldName) {
    std::ofstream(path_) << "old content";
    const int reader = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    ASSERT_FALSE(replaceFile(path_, "new", {.createMode = 0600, .keep = {}}));

    char buffer[32] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 11);
    EXPECT_EQ(std::string(buffer), "old content");
    ::close(reader);
    EXPECT_EQ(read(path_), "new");
    EXPECT_EQ(statOf(path_).st_mode & 07777, 0600u);
    EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(AtomicFileTest, KeepsTheOwnerGroupAndModeAsked) {
    std::ofstream(path_) << "old";
    const bool root = testing::canMakeFilesOfAnotherUser();
    const FileAttributes keep{root ? kOtherUser : ::geteuid(), root ? kOtherUser : ::getegid(),
                              0640};

    ASSERT_FALSE(replaceFile(path_, "new", {.createMode = 0600, .keep = keep}));

    const struct stat info = statOf(path_);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, keep.owner);
    EXPECT_EQ(info.st_gid, keep.group);
    EXPECT_EQ(read(path_), "new");
}

// A link in place of the file is replaced itself; the file it names is left alone.
TEST_F(AtomicFileTest, LinkIsReplacedNotFollowed) {
    const std::string named = (dir_ / "named").string();
    std::ofstream(named) << "keep me";
    fs::create_symlink(named, path_);

    ASSERT_FALSE(replaceFile(path_, "new"));

    EXPECT_FALSE(fs::is_symlink(path_));
    EXPECT_EQ(read(path_), "new");
    EXPECT_EQ(read(named), "keep me");
}

// A write that runs out of room (a file-size limit stands in for a full disk) fails with the
// reason and changes nothing.
TEST_F(AtomicFileTest, FailureLeavesTheOldFileAndNoTemporary) {
    std::ofstream(path_) << "old";
    const auto status = exitOfChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8, 8};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::error_code error = replaceFile(path_, std::string(4096, 'x'));
        return error == std::errc::file_too_large ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read(path_), "old");
    EXPECT_EQ(filesInDir(), 1u);
}

// Content in parts: the old file stays whole until commit, and a replacement dropped before
// it leaves the old file and no temporary.
TEST_F(AtomicFileTest, PartsReplaceTheFileOnlyWhenCommitted) {
    std::ofstream(path_) << "old";
    {
        FileReplacement dropped(path_);
        ASSERT_FALSE(dropped.error());
        EXPECT_TRUE(dropped.write("half of "));
        EXPECT_EQ(filesInDir(), 2u);
    }
    EXPECT_EQ(read(path_), "old");
    EXPECT_EQ(filesInDir(), 1u);

    FileReplacement file(path_, {.createMode = 0600, .keep = {}});
    EXPECT_TRUE(file.write("first, "));
    EXPECT_TRUE(file.write("second"));
    EXPECT_EQ(read(path_), "old");
    ASSERT_FALSE(file.commit());
    EXPECT_EQ(read(path_), "first, second");
    EXPECT_EQ(statOf(path_).st_mode & 07777, 0600u);
    EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(AtomicFileTest, MissingFolderOrBadNameFails) {
    EXPECT_EQ(replaceFile((dir_ / "missing" / "target").string(), "x"),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(replaceFile(dir_.string() + "/", "x"), std::errc::invalid_argument);
    EXPECT_EQ(filesInDir(), 0u);
}

// Replacing inside a folder opened before keeps to that folder even when its name is moved.
TEST_F(AtomicFileTest, ReplaceAtWritesIntoTheOpenFolder) {
    const fs::path first = dir_ / "first";
    fs::create_directory(first);
    const int folder = ::open(first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    fs::rename(first, dir_ / "moved");
    fs::create_directory(first);

    EXPECT_FALSE(replaceFileAt(folder, "file", "in the folder opened"));
    EXPECT_EQ(replaceFileAt(folder, "a/b", "x"), std::errc::invalid_argument);
    ::close(folder);

    EXPECT_EQ(read((dir_ / "moved" / "file").string()), "in the folder opened");
    EXPECT_FALSE(fs::exists(first / "file"));
}

}  // namespace
}  // namespace vorpa
