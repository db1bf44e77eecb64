// The result keywords as the project list meets them: which message a reply shows.

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "service/ResultKeywordSearch.h"
#include "service/ResultKeywords.h"
#include "status/StatusMessage.h"
#include "tests/support/CaseName.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;

using namespace std::string_literals;

struct KeywordCase {
    const char* name;
    std::string text;                    // GBK, as passed to showResultMessage
    std::optional<std::string> message;  // UTF-8; nullopt: the status bar keeps what it had
};

void PrintTo(const KeywordCase& c, std::ostream* os) {
    *os << c.name;
}

std::string keepsPrevious() {
    return gbk("之前的消息");
}

class ShowResultMessage : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(ShowResultMessage, ShowsTheFirstKeywordOfTheTable) {
    const KeywordCase& c = GetParam();
    testing::InMemoryWindow window;
    window.setStatusText(1, keepsPrevious());

    showResultMessage(window, c.text);

    const std::string expected = c.message ? gbk(*c.message) : keepsPrevious();
    EXPECT_EQ(window.statusText(1), expected);
    EXPECT_EQ(window.statusText(0), gbk("状态："));
}

const KeywordCase kKeywordCases[] = {
    // Every row, alone: the messages as the service's users know them.
    {"UnknowError", "unknow_error", "未知错误"},
    {"NotLogin", "not_login", "没有登录"},
    {"NotFoundProject", "not_found_project", "没有找到项目,请检查项目ID是否正确"},
    {"NotFoundMoblie", "not_found_moblie", "没有找到手机号"},
    {"LoginError", "login_error", "用户名密码错误"},
    {"MobileExists", "mobile_exists", "手机号己存在"},
    {"NotReceive", "not_receive", "还没有接收到验证码,请等待几秒后再次尝"},
    {"NoData", "no_data", "没有数据"},
    {"ProjectStateError", "project_state_error", "项目状态不对,可能项目还没通过审核"},
    {"MobileStateError", "mobile_state_error", "手机号状态不对,立即放弃该号码"},
    {"ParameterError", "parameter_error", "传入参数错误"},
    {"MaxCountDisable", "max_count_disable", "已经达到了可以获取手机号的最大数量"},
    // Where the keyword stands and which one wins.
    {"InsideOtherText", "err:not_login;", "没有登录"},
    {"AfterAChineseCharacter", gbk("中") + "not_login", "没有登录"},
    {"TableOrderNotTextOrder", "no_data then unknow_error", "未知错误"},
    {"TableOrderTwoAndSeven", "not_receive not_login", "没有登录"},
    // What shows nothing.
    {"CapitalsShowNothing", "NOT_LOGIN", std::nullopt},
    {"UsualSpellingOfMobile", "not_found_mobile", std::nullopt},
    // E4 B8 is one character, AD takes the "n" with it: no keyword starts at a character.
    {"KeywordInsideTwoByteCharacter",
     "\xE4\xB8\xAD"
     "not_login",
     std::nullopt},
    // "€" is the one byte 0x80 in GBK, which the walk takes as a lead byte: the "n" goes with
    // it. Two of them make a pair, and the keyword starts a character again.
    {"AfterTheEuroSign", gbk("€") + "not_login", std::nullopt},
    {"AfterTwoEuroSigns", gbk("€€") + "not_login", "没有登录"},
    {"Empty", "", std::nullopt},
    {"NoKeyword", "[]", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, ShowResultMessage, ::testing::ValuesIn(kKeywordCases),
                         vorpa::testing::NameField());

std::string utf8Of(char32_t c) {
    std::string out;
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

// The table walked row by row with the character-aware search: what the one-pass search must
// find.
std::optional<std::size_t> firstRowByFind(std::string_view localText) {
    for (std::size_t row = 0; row < kResultKeywords.size(); ++row) {
        if (text::find(localText, kResultKeywords[row].keyword) != -1) {
            return row;
        }
    }
    return std::nullopt;
}

// Texts glued from keywords, pieces of keywords, lone underscores, ASCII, two-byte characters
// and bytes that take the next keyword's first letter into a pair.
class KeywordTexts {
  public:
    explicit KeywordTexts(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {
        for (const auto& row : kResultKeywords) {
            pieces_.emplace_back(row.keyword);
        }
    }

    std::string next() {
        std::string text;
        for (int n = std::uniform_int_distribution<int>(0, 6)(rng_); n > 0; --n) {
            text +=
                pieces_[std::uniform_int_distribution<std::size_t>(0, pieces_.size() - 1)(rng_)];
        }
        return text;
    }

  private:
    std::vector<std::string> pieces_;
    std::mt19937 rng_{97};  // fixed: every run checks the same texts
};

TEST(ResultKeywordSearch, FindsWhatTheRowByRowSearchFinds) {
    KeywordTexts texts(
        {"_", "not_", "_error", "login", "x", "\xAD", "\xD6\xD0", "\x81_", "mobile_", "\0"s});
    for (int i = 0; i < 30000; ++i) {
        const std::string text = texts.next();
        ASSERT_EQ(findResultKeyword(text), firstRowByFind(text)) << ::testing::PrintToString(text);
    }
}

// In UTF-8 the keywords are found in the bytes as they arrived, with the outcome of a search in
// the GBK form, whatever the text holds: Chinese, characters GBK lacks, bytes that are not
// UTF-8 (a lead byte before a keyword's first letter among them), NUL.
TEST(ResultKeywordSearch, Utf8TextGivesWhatItsGbkFormGives) {
    KeywordTexts texts({"_", "not_", "_error", "x", "中", "😀", "€", "€€", "\xE2\x82", "\xE4\xB8",
                        "\xAD", "\xFF", "\xC3", "\0"s});
    for (int i = 0; i < 30000; ++i) {
        const std::string text = texts.next();
        ASSERT_EQ(findResultKeywordInUtf8(text), findResultKeyword(utf8ToLocal(text)))
            << ::testing::PrintToString(text);
    }
}

// Every character, alone and twice, right before a keyword: whatever its GBK form (two bytes,
// one byte of 0x80 or above like "€", or "?" for what GBK lacks), both routes agree.
TEST(ResultKeywordSearch, EveryCharacterBeforeAKeywordGivesWhatItsGbkFormGives) {
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;  // surrogates are no characters
        }
        const std::string one = utf8Of(c);
        for (const std::string& text : {one + "not_login", one + one + "no_data"}) {
            ASSERT_EQ(findResultKeywordInUtf8(text), findResultKeyword(utf8ToLocal(text)))
                << "U+" << std::hex << static_cast<std::uint32_t>(c);
        }
    }
}

TEST(ResultKeywordSearch, Utf8TextShowsTheMessageOfItsGbkForm) {
    const std::string texts[] = {"中not_login",  "\xE4\xB8not_login", "€not_login", "€€not_login",
                                 "中€not_login", "no_data not_login", "x"};
    for (const std::string& text : texts) {
        testing::InMemoryWindow viaUtf8;
        testing::InMemoryWindow viaGbk;
        showResultMessageForUtf8(viaUtf8, text);
        showResultMessage(viaGbk, utf8ToLocal(text));
        EXPECT_EQ(viaUtf8.statusText(1), viaGbk.statusText(1)) << text;
    }
}

}  // namespace
}  // namespace vorpa
