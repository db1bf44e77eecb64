// INI files on disk: reading, writing in place of the old file, and the integer reading of
// stored values.

#include "util/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "util/Encoding.h"

namespace vorpa {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "pz.ini").string();
        section_ = utf8ToLocal("配置");
        key_ = utf8ToLocal("默认项目");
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
    EXPECT_EQ(readIniValue(path_, utf8ToLocal("配置"), key_), "3");
    ASSERT_TRUE(writeIniValue(path_, utf8ToLocal("配置"), key_, "-1"));
    EXPECT_EQ(readIniValue(path_, utf8ToLocal("配置"), key_), "-1");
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

TEST_F(IniFileTest, ReadOnlyDirectoryFailsAndKeepsOldFile) {
    writeFile("[s]\r\nk=1\r\n");
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string probe = (dir_ / "probe").string();
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        GTEST_SKIP() << "the directory stays writable for this user (root)";
    }
    EXPECT_FALSE(writeIniValue(path_, "s", "k", "2"));
    EXPECT_EQ(readFile(), "[s]\r\nk=1\r\n");
    EXPECT_EQ(readIniValue(path_, "s", "k"), "1");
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

TEST_F(IniFileTest, WriteKeepsFileModeAndFollowsLink) {
    writeFile("[s]\r\nk=1\r\n");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string link = (dir_ / "link.ini").string();
    fs::create_symlink(path_, link);
    ASSERT_TRUE(writeIniValue(link, "s", "k", "2"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(), "[s]\r\nk=2\r\n");
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseLeadingInt(c.text), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace vorpa
