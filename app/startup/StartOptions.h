#pragma once

// The client's command line and what it decides before any window exists: the settings file,
// the service address, or an early end (--help, --version, a refused argument or address).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/HistorySettings.h"
#include "state/AppState.h"
#include "util/SettingsLocation.h"
#include "util/SettingsSnapshot.h"

namespace vorpa {

// Exit status for a refused command line or service address.
inline constexpr int kUsageExitStatus = 2;

struct StartPlan {
    // Set when the program ends here, before any window, with this status.
    std::optional<int> exitStatus;
    std::string standardOutput;
    std::string standardError;
    // What the program runs with when it goes on.
    AppSettings settings;
    // --history: the history window opens at start (in the running client, if one answers).
    bool openHistory = false;
    // --board: the number board opens at start (in the running client, if one answers).
    bool openBoard = false;
    // --stats: the statistics window opens at start (in the running client, if one answers).
    bool openStats = false;
    // The session-bus name of the client that runs with these settings: a second start with
    // the same service address and settings file hands over to the one that holds it.
    std::string instanceName;
    // pz.ini as it was at start-up, read once: the service address, [提醒] 通知 (in `settings`)
    // and [历史] below come from it, and main hands it to the number board.
    SettingsSnapshot fileSettings;
    // pz.ini [历史]: whether to record, and how many days to keep.
    HistorySettings history;
};

struct StartContext {
    EnvironmentLookup environment;
    std::string executableFolder;
    std::string builtInServiceUrl;
    // Where an installed program lives (util/SettingsLocation.h).
    std::span<const std::string_view> systemFolders = kSystemFolders;
};

// The session-bus name of a client running against `serviceUrl` with the settings file
// `settingsPath`: the app id with a digest of both as its last element.
std::string instanceBusName(const std::string& serviceUrl, const std::string& settingsPath);

// `arguments` is the whole command line, program name first. Options of the Qt toolkit
// (-platform NAME, -style NAME, ...) are let through for QApplication to take.
StartPlan planStart(const std::vector<std::string>& arguments, const StartContext& context);

}  // namespace vorpa
