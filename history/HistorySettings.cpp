#include "history/HistorySettings.h"

namespace vorpa {

HistorySettings readHistorySettings(const SettingsSnapshot& settings) {
    return {.save = settings.get(setting::kHistorySave),
            .keepDays = settings.get(setting::kHistoryKeepDays)};
}

std::unique_ptr<HistoryStore> openHistoryStore(const HistorySettings& settings,
                                               const EnvironmentLookup& environment) {
    if (!settings.save) {
        return nullptr;
    }
    return HistoryStore::open(historyFilePath(environment), {.keepDays = settings.keepDays});
}

}  // namespace vorpa
