#pragma once

// vorpa-cli stats: per project, what the history on this computer says about its rentals
// (history/HistoryStats.h), as a table for the terminal, JSON objects or CSV.

#include <cstdint>
#include <string>

#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "history/HistorySettings.h"
#include "util/XdgDirs.h"

namespace vorpa::cli {

// Runs `stats` on the history of this user; the exit status.
int statsCommand(Output& out, const Invocation& inv, HistorySettings settings,
                 const EnvironmentLookup& environment);

}  // namespace vorpa::cli
