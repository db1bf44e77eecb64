/*
 * Takes the two history switches from the settings snapshot and opens the store with them, or
 * opens none when saving is off.
 */
#include "history/HistorySettings.h"

#include <utility>

namespace vorpa {

HistorySettings readHistorySettings(const SettingsSnapshot& settings) {
    return {.save = settings.get(setting::kHistorySave),
            .keepDays = settings.get(setting::kHistoryKeepDays)};
}

std::unique_ptr<HistoryStore> openHistoryStore(const HistorySettings& settings,
                                               const EnvironmentLookup& environment,
                                               std::function<bool()> stopRequested,
                                               HistoryStoreOptions options) {
    // Returns before the path is worked out or the store opened.
    if (!settings.save) {
        return nullptr;
    }
    // These two replace whatever the caller put in `options`.
    options.keepDays = settings.keepDays;
    options.stopRequested = std::move(stopRequested);
    return HistoryStore::open(historyFilePath(environment), options);
}

}  // namespace vorpa
