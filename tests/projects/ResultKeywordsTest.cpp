// The result keywords as the project list meets them: which message a reply shows.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "service/ResultKeywords.h"
#include "tests/support/InMemoryWindow.h"
#include "util/Encoding.h"

namespace vorpa {
namespace {

struct KeywordCase {
    const char* name;
    std::string text;                    // GBK, as passed to showResultMessage
    std::optional<std::string> message;  // UTF-8; nullopt: the status bar keeps what it had
};

std::string keepsPrevious() {
    return utf8ToLocal("之前的消息");
}

class ShowResultMessage : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(ShowResultMessage, ShowsTheFirstKeywordOfTheTable) {
    const KeywordCase& c = GetParam();
    testing::InMemoryWindow window;
    window.setStatusText(1, keepsPrevious());

    showResultMessage(window, c.text);

    const std::string expected = c.message ? utf8ToLocal(*c.message) : keepsPrevious();
    EXPECT_EQ(window.statusText(1), expected);
    EXPECT_EQ(window.statusText(0), utf8ToLocal("状态："));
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
    {"AfterAChineseCharacter", utf8ToLocal("中") + "not_login", "没有登录"},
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
    {"Empty", "", std::nullopt},
    {"NoKeyword", "[]", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, ShowResultMessage, ::testing::ValuesIn(kKeywordCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace vorpa
