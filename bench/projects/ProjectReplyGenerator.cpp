/*
 * Builds a synthetic project list as one JSON string, appending each object by hand. Every field
 * follows from the loop index, so equal counts give equal text.
 */
#include "bench/projects/ProjectReplyGenerator.h"

#include <array>
#include <string_view>

namespace vorpa::bench {
namespace {

constexpr std::array<std::string_view, 8> kApps = {"微信", "抖音",   "淘宝",   "京东",
                                                   "美团", "支付宝", "拼多多", "哔哩哔哩"};
constexpr std::array<std::string_view, 4> kPurposes = {"注册", "登录验证", "找回密码", "绑定手机"};

}  // namespace

std::string makeProjectReply(int count) {
    std::string reply = "[";
    // 110 bytes per object plus the two brackets, so appending seldom has to reallocate. A count
    // of 0 gives "[]".
    reply.reserve(static_cast<std::size_t>(count) * 110 + 2);
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (i > 0) {
            reply += ',';
        }
        reply += R"({"ID":)";
        reply += std::to_string(100000 + i);
        reply += R"(,"Money":)";
        reply += std::to_string(1 + i % 9) + ".50";
        reply += R"(,"Title":")";
        reply += kApps[n % kApps.size()];
        // The purpose moves on after each full round of apps: index 7 is 哔哩哔哩注册7, index 8 is
        // 微信登录验证8.
        reply += kPurposes[(n / kApps.size()) % kPurposes.size()];
        reply += std::to_string(i);
        reply += R"(","Type":1,"Remark":"短信验证码项目"})";
    }
    reply += "]";
    return reply;
}

}  // namespace vorpa::bench
