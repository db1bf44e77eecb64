#pragma once

// The number board's switches in pz.ini, section [号码面板].

#include <cstdint>
#include <optional>

#include "util/SettingsSnapshot.h"
#include "util/SettingsTable.h"

namespace vorpa {

struct BoardSettings {
    // 超时释放: a number whose every code request answered "not_receive" is released at once,
    // so the user stops paying for it.
    bool releaseOnGiveUp = setting::kBoardReleaseOnGiveUp.defaultOn;
    // 关闭时释放: closing the board releases the numbers still waiting for an SMS.
    bool releaseOnClose = setting::kBoardReleaseOnClose.defaultOn;
    // 放弃秒数: a number's round of code requests ends (GaveUp) once this long has passed
    // since it began, even before its 37 requests. Nothing: only the requests count.
    std::optional<std::int64_t> giveUpAfterMs;
};

// The shortest 放弃秒数 taken: a shorter wait would give up numbers whose SMS is merely slow.
inline constexpr int kMinGiveUpSeconds = 30;

// The switches as the settings file held them at start-up.
BoardSettings readBoardSettings(const SettingsSnapshot& settings);

}  // namespace vorpa
