#pragma once

// A migration of the history file that takes long, shown as it goes: a progress line on
// standard error (a terminal only, as Output shows every progress line), from a second in, so
// that a quick one shows nothing.

#include <chrono>
#include <functional>

#include "cli/Output.h"

namespace vorpa::cli {

inline constexpr std::chrono::milliseconds kMigrationQuietFor{1000};

// For HistoryStoreOptions::migrationProgress; `out` outlives what it is given to.
std::function<void(int percent)> migrationProgressOn(Output& out);

}  // namespace vorpa::cli
