#include "board/BoardSettings.h"

namespace vorpa {

BoardSettings readBoardSettings(const SettingsSnapshot& settings) {
    return {.releaseOnGiveUp = settings.get(setting::kBoardReleaseOnGiveUp),
            .releaseOnClose = settings.get(setting::kBoardReleaseOnClose)};
}

}  // namespace vorpa
