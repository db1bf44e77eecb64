#pragma once

// The number board's switches in pz.ini, section [号码面板].

#include "util/SettingsSnapshot.h"
#include "util/SettingsTable.h"

namespace vorpa {

struct BoardSettings {
    // 超时释放: a number whose every code request answered "not_receive" is released at once,
    // so the user stops paying for it.
    bool releaseOnGiveUp = setting::kBoardReleaseOnGiveUp.defaultOn;
    // 关闭时释放: closing the board releases the numbers still waiting for an SMS.
    bool releaseOnClose = setting::kBoardReleaseOnClose.defaultOn;
};

// Both switches as the settings file held them at start-up.
BoardSettings readBoardSettings(const SettingsSnapshot& settings);

}  // namespace vorpa
