#pragma once

// The history's switches in pz.ini, read once at start-up by the desktop client and vorpa-cli
// alike, and the store they open.
//
//   [历史]
//   保存=0        recording off (a missing key or any other value: on)
//   保留天数=N    rows older than N days are deleted at start-up; default 90, 0 keeps all

#include <memory>
#include <string>

#include "history/HistoryStore.h"
#include "util/XdgDirs.h"

namespace vorpa {

inline constexpr int kDefaultHistoryKeepDays = 90;

struct HistorySettings {
    bool save = true;
    int keepDays = kDefaultHistoryKeepDays;
};

// Reads [历史] from the GBK settings file at `settingsFilePath`; defaults for whatever is missing.
// A keeping that is not a whole number of zero or more days keeps the default.
HistorySettings readHistorySettings(const std::string& settingsFilePath);

// The store of $XDG_DATA_HOME/vorpa-sms/history.db, opened with the settings' keeping; null when
// recording is off.
std::unique_ptr<HistoryStore> openHistoryStore(const HistorySettings& settings,
                                               const EnvironmentLookup& environment);

}  // namespace vorpa
