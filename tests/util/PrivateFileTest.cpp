// The rules for trusted files and folders: whose they may be, which permission bits they must
// not have, and opening them without following a link or waiting on a pipe.

#include "util/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/OtherUser.h"

namespace vorpa {
namespace {

namespace fs = std::filesystem;
using testing::exitOfChild;
using testing::kOtherUser;

// Whose file a RuleCase describes. The test turns it into a uid when it runs, because the id of
// the running user cannot be written into the table.
enum class Owner { User, Root, Other };

// One call of ruleProblem: an owner and permission bits held against a rule. The expected text is
// compared whole, including the mode in four octal digits and the uid.
struct RuleCase {
    const char* name;
    TrustRule rule;
    Owner owner;
    mode_t mode;
    const char* problem;  // empty: kept
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class RuleProblemTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleProblemTest, OwnerAndModeDecide) {
    const RuleCase& c = GetParam();
    // When the tests run as root, geteuid() is 0 and Owner::Root gives the same uid as
    // Owner::User. PrivateFileOfRoot would then describe the user's own file and expect a refusal
    // that has no ground.
    if (c.owner == Owner::Root && ::geteuid() == 0) {
        GTEST_SKIP() << "root is this user here";
    }
    // ruleProblem judges a filled stat, so no file is needed and owners can be tried that only
    // root could set on disk. The empty braces zero the fields that are not set below.
    struct stat info {};
    info.st_uid = c.owner == Owner::User ? ::geteuid() : c.owner == Owner::Root ? 0 : kOtherUser;
    info.st_mode = S_IFREG | c.mode;
    EXPECT_EQ(ruleProblem(info, c.rule), c.problem);
}

// 0644 fails kPrivateFile through its read bits 044 but passes kNotWritableByOthers, where 0664
// fails through the group's write bit 020. A file of root passes kNotWritableByOthers and not
// kPrivateFile. The sticky bit is no excuse for a folder open to all: 01777 is refused like 0777.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleProblemTest,
    ::testing::Values(RuleCase{"PrivateFileOfTheUser", kPrivateFile, Owner::User, 0600, ""},
                      RuleCase{"PrivateFileReadableByOthers", kPrivateFile, Owner::User, 0644,
                               "can be read by other users (mode 0644)"},
                      RuleCase{"PrivateFileWritableByGroup", kPrivateFile, Owner::User, 0620,
                               "can be written by other users (mode 0620)"},
                      RuleCase{"PrivateFileOfAnotherUser", kPrivateFile, Owner::Other, 0600,
                               "belongs to another user (uid 65534)"},
                      RuleCase{"PrivateFileOfRoot", kPrivateFile, Owner::Root, 0600,
                               "belongs to another user (uid 0)"},
                      RuleCase{"PrivateFolderListable", kPrivateFolder, Owner::User, 0755, ""},
                      RuleCase{"PrivateFolderOpenToAll", kPrivateFolder, Owner::User, 0777,
                               "can be written by other users (mode 0777)"},
                      RuleCase{"StickyFolderOpenToAll", kPrivateFolder, Owner::User, 01777,
                               "can be written by other users (mode 1777)"},
                      RuleCase{"SettingsOfTheUser", kNotWritableByOthers, Owner::User, 0644, ""},
                      RuleCase{"SettingsOfRoot", kNotWritableByOthers, Owner::Root, 0644, ""},
                      RuleCase{"SettingsWritableByGroup", kNotWritableByOthers, Owner::User, 0664,
                               "can be written by other users (mode 0664)"},
                      RuleCase{"SettingsOfAnotherUser", kNotWritableByOthers, Owner::Other, 0644,
                               "belongs to another user (uid 65534)"}),
    vorpa::testing::NameField());

// Gives each test a new folder of its own. path_ names a file in it that does not exist until the
// test makes it, which MissingIsNoProblem relies on.
class PrivateFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the unique suffix over the six X's in place, so it needs a string that
        // may be changed.
        std::string pattern = (fs::path(::testing::TempDir()) / "private-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Set only after mkdtemp has succeeded: if it fails, dir_ stays empty and TearDown, which
        // still runs, has nothing to remove.
        dir_ = pattern;
        path_ = (dir_ / "file").string();
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure there instead of throwing, so a folder
        // that cannot be removed does not fail the test.
        std::error_code error;
        fs::remove_all(dir_, error);
    }
    void writePrivateFile(const std::string& content) const {
        // The stream is a temporary that closes at the end of this statement, so the content is
        // written before the mode changes. The file first gets a mode that depends on the umask;
        // chmod then makes it exactly 0600, which kPrivateFile accepts.
        std::ofstream(path_, std::ios::binary) << content;
        ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(PrivateFileTest, OpensAndReadsAPrivateFile) {
    writePrivateFile("content");
    const CheckedOpen opened = openRegularFile(path_, kPrivateFile);
    ASSERT_TRUE(opened.fd.valid()) << opened.problem;
    std::string content;
    // The answer is an error, so false means the read succeeded.
    EXPECT_FALSE(readToEnd(opened.fd.get(), 100, content));
    EXPECT_EQ(content, "content");
    // The file's 7 bytes exceed the limit of 3, which is an error and not a shortened text. The
    // file is opened anew because the first descriptor already stands at the end; the temporary
    // lives until the comparison is done, so its descriptor outlasts the read.
    EXPECT_EQ(readToEnd(openRegularFile(path_).fd.get(), 3, content), std::errc::file_too_large);
}

TEST_F(PrivateFileTest, MissingIsNoProblem) {
    const CheckedOpen opened = openRegularFile(path_, kPrivateFile);
    // A file that is not there is reported through missing with an empty problem, so a caller can
    // tell it from one that was refused.
    EXPECT_TRUE(opened.missing);
    EXPECT_FALSE(opened.fd.valid());
    EXPECT_EQ(opened.problem, "");
    EXPECT_EQ(notRegularProblem(path_), "");
}

TEST_F(PrivateFileTest, LinkIsRefusedNotFollowed) {
    writePrivateFile("content");
    const std::string link = (dir_ / "link").string();
    fs::create_symlink(path_, link);
    // The link leads to a file that would pass, and no rule is given, so being a link is the only
    // ground for refusal. openRegularFile puts the path before the reason, while notRegularProblem
    // gives the reason alone.
    const CheckedOpen opened = openRegularFile(link);
    EXPECT_FALSE(opened.fd.valid());
    EXPECT_EQ(opened.problem, link + " is a symbolic link, which is never followed");
    EXPECT_EQ(notRegularProblem(link), "is a symbolic link, which is never followed");
}

// A named pipe would make a read wait for a writer forever: it is refused at once. The child's
// alarm turns a wait into a failure instead of a stalled test.
TEST_F(PrivateFileTest, NamedPipeIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    // The lambda's result becomes the child's exit status, 0 for the expected refusal and 1 for
    // anything else. A failed EXPECT inside the child would not be counted in this process.
    const auto status = exitOfChild([&] {
        const CheckedOpen opened = openRegularFile(path_, kPrivateFile);
        return !opened.fd.valid() &&
                       opened.problem == path_ + " is a named pipe, not a regular file"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(notRegularProblem(path_), "is a named pipe, not a regular file");
    EXPECT_EQ(notRegularProblem(dir_.string()), "is a folder, not a regular file");
}

TEST_F(PrivateFileTest, FileOpenToOthersIsRefused) {
    writePrivateFile("token");
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    const CheckedOpen opened = openRegularFile(path_, kPrivateFile);
    EXPECT_FALSE(opened.fd.valid());
    EXPECT_EQ(opened.problem, path_ + " can be read by other users (mode 0644)");
    EXPECT_TRUE(openRegularFile(path_).fd.valid()) << "without a rule only the kind counts";
}

TEST_F(PrivateFileTest, FileOfAnotherUserIsRefused) {
    if (!testing::canMakeFilesOfAnotherUser()) {
        GTEST_SKIP() << "making a file of another user needs root";
    }
    writePrivateFile("token");
    // The mode stays 0600, so the owner is the only thing left to refuse.
    ASSERT_TRUE(testing::giveToOtherUser(path_));
    const CheckedOpen opened = openRegularFile(path_, kPrivateFile);
    EXPECT_FALSE(opened.fd.valid());
    EXPECT_EQ(opened.problem, path_ + " belongs to another user (uid 65534)");
}

// A link to a folder is followed, and the folder it leads to is what must keep the rule: one of
// another user's, open to all, is refused.
TEST_F(PrivateFileTest, FolderReachedThroughALinkIsChecked) {
    const fs::path own = dir_ / "own";
    const fs::path open = dir_ / "open";
    fs::create_directory(own);
    fs::create_directory(open);
    // create_directory is subject to the umask, so chmod sets the exact modes. Under a umask of
    // 022 the folder "open" would otherwise be 0755, which kPrivateFolder accepts.
    ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const fs::path link = dir_ / "link";
    fs::create_directory_symlink(own, link);

    const CheckedOpen ownFolder = openCheckedFolder(link.string(), kPrivateFolder);
    EXPECT_TRUE(ownFolder.fd.valid()) << ownFolder.problem;

    // Removes the link and not the folder behind it. The new link has the same path, so the
    // different answer can only come from the folder it leads to; the message still names the
    // link.
    fs::remove(link);
    fs::create_directory_symlink(open, link);
    const CheckedOpen openFolder = openCheckedFolder(link.string(), kPrivateFolder);
    EXPECT_FALSE(openFolder.fd.valid());
    EXPECT_EQ(openFolder.problem, link.string() + " can be written by other users (mode 0777)");

    if (testing::canMakeFilesOfAnotherUser()) {
        // Takes away the write bits that were refused above, so that now only the owner can be the
        // reason.
        ASSERT_EQ(::chmod(open.c_str(), 0700), 0);
        ASSERT_TRUE(testing::giveToOtherUser(open.string()));
        EXPECT_EQ(openCheckedFolder(link.string(), kPrivateFolder).problem,
                  link.string() + " belongs to another user (uid 65534)");
    }
    EXPECT_TRUE(openCheckedFolder((dir_ / "missing").string(), kPrivateFolder).missing);
}

}  // namespace
}  // namespace vorpa
