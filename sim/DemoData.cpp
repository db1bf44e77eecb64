#include "sim/SimData.h"

namespace vorpa::sim {

SimData demoData() {
    SimData data;
    data.accounts = {
        {"vorpa", "vorpa123", 100'00, ""},
        {"vorpa2", "vorpa456", 20'00, "vorpa"},
        {"小明", "xiaoming789", 5'00, "vorpa2"},
    };
    data.projects = {
        {1001, 50, "微信注册", "每条0.50元",
         "【腾讯科技】验证码{code}，用于微信注册，5分钟内有效。验证码提供给他人可能导致帐号被盗，"
         "请勿泄露，谨防被骗。"},
        {1002, 60, "支付宝", "每条0.60元",
         "【支付宝】校验码{code}，你正在注册支付宝账户，需要进行校验。切勿告知他人！"},
        {1003, 40, "淘宝", "每条0.40元",
         "【淘宝网】验证码{code}，您正在注册成为淘宝用户，感谢您的支持！"},
        {1004, 30, "QQ", "每条0.30元",
         "【腾讯科技】{code}（QQ注册验证码）。工作人员不会向你索要，请勿向任何人泄露。"},
        {1005, 45, "京东", "每条0.45元",
         "【京东】验证码：{code}，您正在注册京东账户，请勿泄露验证码。"},
        {1006, 50, "抖音", "每条0.50元",
         "【抖音】验证码{code}，用于手机号注册，5分钟内有效。验证码提供给他人可能导致帐号被盗。"},
        {1007, 35, "美团外卖", "每条0.35元",
         "【美团】{code}（登录验证码），请在5分钟内完成登录。如非本人操作，请忽略本短信。"},
        {1008, 100, "Steam", "1.00 per SMS",
         "[Steam] Your verification code is {code}. It expires in 10 minutes."},
        // Listed but switched off: renting for it answers project_state_error.
        {1009, 20, "未审核项目", "尚未通过审核，暂不可取号", "", false},
    };
    // Numbers spread over the usual mobile prefixes, enough for one account to hold 100 at once
    // (--max-numbers 100); fixed so that every run is alike.
    static const char* const kPrefixes[] = {"138", "139", "150", "151", "158", "186", "187", "177"};
    constexpr int kNumberCount = 120;
    for (int i = 0; i < kNumberCount; ++i) {
        const long long tail = (20250000LL + 7919LL * 131LL * (i + 1)) % 100000000LL;
        std::string digits = std::to_string(tail);
        digits.insert(0, 8 - digits.size(), '0');
        data.numbers.push_back(kPrefixes[i % 8] + digits);
    }
    return data;
}

}  // namespace vorpa::sim
