#pragma once

// Every key of pz.ini, declared once: section, key, type (util/Setting.h), default and range.
// A new key is one line here; the program reads it from the snapshot of the file taken at
// start-up (util/SettingsSnapshot.h), except the default project, which is read from the file
// at login and written by 设为默认项目.

#include "util/Setting.h"

namespace vorpa::setting {

// The service address, after --service-url and VORPA_SERVICE_URL (service/ServiceAddress.h).
inline constexpr TextSetting kServiceAddress{"服务", "地址"};
// An arrived SMS is announced on the desktop.
inline constexpr SwitchSetting kSmsNotice{"提醒", "通知", true};
// The history records what the operations do.
inline constexpr SwitchSetting kHistorySave{"历史", "保存", true};
// Rows older than this many days are deleted at start-up; 0 keeps them all.
inline constexpr IntegerSetting kHistoryKeepDays{"历史", "保留天数", 90, 0, 999'999'999};
// The number board releases a number whose every code request was answered "not_receive".
inline constexpr SwitchSetting kBoardReleaseOnGiveUp{"号码面板", "超时释放", true};
// Closing the number board releases the numbers still waiting for an SMS.
inline constexpr SwitchSetting kBoardReleaseOnClose{"号码面板", "关闭时释放", true};
// The board copies each code that arrives to the clipboard (its 自动复制验证码 switch, which
// writes it back when toggled).
inline constexpr SwitchSetting kBoardAutoCopyCode{"号码面板", "自动复制验证码", false};
// 自动换号: a number that ends without an SMS is blacklisted instead of released.
inline constexpr SwitchSetting kBoardBlacklistReplaced{"号码面板", "换号加黑", false};
// 自动换号 rents at most this many times the codes wanted.
inline constexpr IntegerSetting kBoardMaxRentalFactor{"号码面板", "最多取号倍数", 3, 1, 100};
// 自动换号 spends at most this amount (a price such as "5" or "2.50"); empty: no limit.
inline constexpr TextSetting kBoardSpendLimit{"号码面板", "金额上限"};
// A number's wait ends after this many seconds without an SMS (0: after its 37 requests);
// values from 1 to 29 are ignored, the default kept (board/BoardSettings.cpp).
inline constexpr IntegerSetting kBoardGiveUpSeconds{"号码面板", "放弃秒数", 0, 0, 999'999'999};
// The program run for each code that arrives (an absolute path, run without a shell).
inline constexpr TextSetting kCodeHookProgram{"提醒", "命令"};
// The position of the default project in the project chooser (-1 for none).
inline constexpr LiveIntegerSetting kDefaultProject{"配置", "默认项目"};

}  // namespace vorpa::setting
