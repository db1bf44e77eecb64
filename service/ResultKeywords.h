#pragma once

// The service's English result keywords and the status messages they stand for.

#include <array>
#include <string_view>

namespace vorpa {

struct ResultKeyword {
    std::string_view keyword;
    std::string_view message;  // UTF-8; shown in GBK
};

// In the order they are tested; the first keyword found in a text wins.
inline constexpr std::array<ResultKeyword, 12> kResultKeywords = {{
    {"unknow_error", "未知错误"},
    {"not_login", "没有登录"},
    {"not_found_project", "没有找到项目,请检查项目ID是否正确"},
    {"not_found_moblie", "没有找到手机号"},
    {"login_error", "用户名密码错误"},
    {"mobile_exists", "手机号己存在"},
    {"not_receive", "还没有接收到验证码,请等待几秒后再次尝"},
    {"no_data", "没有数据"},
    {"project_state_error", "项目状态不对,可能项目还没通过审核"},
    {"mobile_state_error", "手机号状态不对,立即放弃该号码"},
    {"parameter_error", "传入参数错误"},
    {"max_count_disable", "已经达到了可以获取手机号的最大数量"},
}};

}  // namespace vorpa
