#pragma once

// The service's English result keywords and the status messages they stand for.

#include <array>
#include <string_view>

namespace vorpa {

struct ResultKeyword {
    std::string_view keyword;
    std::string_view message;  // UTF-8; shown in GBK
    std::string_view english;  // the same message for a user who asked for English
};

// In the order they are tested; the first keyword found in a text wins.
inline constexpr std::array<ResultKeyword, 12> kResultKeywords = {{
    {"unknow_error", "未知错误", "unknown error"},
    {"not_login", "没有登录", "not logged in"},
    {"not_found_project", "没有找到项目,请检查项目ID是否正确",
     "project not found; check that the project ID is right"},
    {"not_found_moblie", "没有找到手机号", "mobile number not found"},
    {"login_error", "用户名密码错误", "wrong user id or password"},
    {"mobile_exists", "手机号己存在", "the mobile number already exists"},
    {"not_receive", "还没有接收到验证码,请等待几秒后再次尝",
     "no verification code received yet; wait a few seconds and try again"},
    {"no_data", "没有数据", "no data"},
    {"project_state_error", "项目状态不对,可能项目还没通过审核",
     "the project is in the wrong state; perhaps it is not approved yet"},
    {"mobile_state_error", "手机号状态不对,立即放弃该号码",
     "the number is in the wrong state; give it up at once"},
    {"parameter_error", "传入参数错误", "wrong parameters passed"},
    {"max_count_disable", "已经达到了可以获取手机号的最大数量",
     "the greatest number of numbers you may hold has been reached"},
}};

}  // namespace vorpa
