#pragma once

// vorpa-cli history: the rows of the history file, filtered, as lines, JSON objects or CSV;
// and --forget, which deletes them all.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/Interrupt.h"
#include "cli/Output.h"
#include "history/HistorySettings.h"
#include "util/XdgDirs.h"

namespace vorpa::cli {

// A DATE of the command line in local time: "YYYY-MM-DD" (its midnight, or with `endOfDay`
// the next midnight) or "YYYY-MM-DD HH:MM[:SS]" ("T" may stand for the blank); ms since the
// Unix epoch. Nothing for anything else.
std::optional<std::int64_t> parseHistoryDate(std::string_view text, bool endOfDay);

// --since and --until of the invocation into `sinceMs` and `untilMs` (left as they are when not
// given); false, with the error said, when one is not a date.
bool readDateBounds(Output& out, const Invocation& inv, std::int64_t& sinceMs,
                    std::int64_t& untilMs);

// "2024-01-31 13:05:09" in local time; empty for 0.
std::string localTime(std::int64_t ms);
// "2024-01-31T13:05:09+08:00": ISO 8601 with the local offset, for JSON; null for 0.
nlohmann::json isoTime(std::int64_t ms);

// Runs `history` on the history of this user, kept as pz.ini's [历史] says (`settings`); the
// exit status. A signal (`interrupt`) ends a statement that runs on, and the command.
int historyCommand(Output& out, const Invocation& inv, HistorySettings settings,
                   const EnvironmentLookup& environment, const Interrupt& interrupt);

}  // namespace vorpa::cli
