#include "history/HistorySettings.h"

#include <utility>

namespace vorpa {

HistorySettings readHistorySettings(const SettingsSnapshot& settings) {
    return {.save = settings.get(setting::kHistorySave),
            .keepDays = settings.get(setting::kHistoryKeepDays)};
}

std::unique_ptr<HistoryStore> openHistoryStore(const HistorySettings& settings,
                                               const EnvironmentLookup& environment,
                                               std::function<bool()> stopRequested) {
    if (!settings.save) {
        return nullptr;
    }
    return HistoryStore::open(
        historyFilePath(environment),
        {.keepDays = settings.keepDays, .stopRequested = std::move(stopRequested)});
}

}  // namespace vorpa
