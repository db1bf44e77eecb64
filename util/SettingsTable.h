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
// The position of the default project in the project chooser (-1 for none).
inline constexpr LiveIntegerSetting kDefaultProject{"配置", "默认项目"};

}  // namespace vorpa::setting
