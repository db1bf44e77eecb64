#pragma once

// The history's switches in pz.ini, read once at start-up by the desktop client and vorpa-cli
// alike, and the store they open.
//
//   [历史]
//   保存=0        recording off (a missing key or any other value: on)
//   保留天数=N    rows older than N days are deleted at start-up; default 90, 0 keeps all

#include <functional>
#include <memory>

#include "history/HistoryStore.h"
#include "util/SettingsSnapshot.h"
#include "util/SettingsTable.h"
#include "util/XdgDirs.h"

namespace vorpa {

struct HistorySettings {
    bool save = setting::kHistorySave.defaultOn;
    int keepDays = setting::kHistoryKeepDays.defaultValue;
};

// [历史] as the settings file held it at start-up; defaults for whatever is missing. A keeping
// that is not a whole number of zero or more days keeps the default.
HistorySettings readHistorySettings(const SettingsSnapshot& settings);

// The store of $XDG_DATA_HOME/vorpa-sms/history.db, opened with the settings' keeping; null when
// recording is off. `stopRequested` ends a statement of the store at once when it says so (a
// signal to the command line). `options` gives the rest (a migration's progress, say).
std::unique_ptr<HistoryStore> openHistoryStore(const HistorySettings& settings,
                                               const EnvironmentLookup& environment,
                                               std::function<bool()> stopRequested = nullptr,
                                               HistoryStoreOptions options = {});

}  // namespace vorpa
