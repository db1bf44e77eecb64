#include "board/BoardSettings.h"

namespace vorpa {

BoardSettings readBoardSettings(const SettingsSnapshot& settings) {
    BoardSettings read{.releaseOnGiveUp = settings.get(setting::kBoardReleaseOnGiveUp),
                       .releaseOnClose = settings.get(setting::kBoardReleaseOnClose),
                       .giveUpAfterMs = std::nullopt};
    // 0 (the default) and values below the shortest keep the 37 requests alone; text that is
    // no number reads as the default already.
    const int giveUpSeconds = settings.get(setting::kBoardGiveUpSeconds);
    if (giveUpSeconds >= kMinGiveUpSeconds) {
        read.giveUpAfterMs = std::int64_t{giveUpSeconds} * 1000;
    }
    return read;
}

}  // namespace vorpa
