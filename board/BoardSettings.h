#pragma once

// The number board's switches in pz.ini, section [号码面板].

#include <string>

namespace vorpa {

struct BoardSettings {
    // 超时释放: a number whose every code request answered "not_receive" is released at once,
    // so the user stops paying for it.
    bool releaseOnGiveUp = true;
    // 关闭时释放: closing the board releases the numbers still waiting for an SMS.
    bool releaseOnClose = true;
};

// Reads both from the settings file: "0" turns a switch off; a missing file, section or key,
// or any other value leaves it on.
BoardSettings readBoardSettings(const std::string& settingsFilePath);

}  // namespace vorpa
