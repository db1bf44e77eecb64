#pragma once

// The parts of the history's layout that keep reading fast on a large file, each kept up to
// date by triggers inside the transaction that changes `entries` (recording, pruning,
// forgetting), so that they can never disagree with the rows:
//   - stats_days: per UTC day, project row, account and service address (empty for rows
//     recorded without one), the figures of the rentals of that day (history/HistoryStats.h
//     says what counts);
//   - stats_waits: per the same key, how many of them waited how many whole seconds for
//     their SMS (the median and 90th percentile come from these counts);
//   - entries_text: an FTS5 trigram index (no copy of the text, no positions) over each row's
//     number, code, SMS, account and peer, which finds the candidates of a text filter.

#include <cstdint>
#include <string>
#include <string_view>

#include "history/MigrationRun.h"

namespace vorpa::history_schema {

inline constexpr std::int64_t kMsPerStatsDay = 24LL * 60 * 60 * 1000;

// How much work filling them is for each row of a migration, as measured on a file of 300,000
// rentals with SMS (indexing the text takes about two thirds of the time), so that the progress
// a migration tells moves at an even pace.
inline constexpr int kDaysWeight = 1;
inline constexpr int kWaitsWeight = 1;
inline constexpr int kTextWeight = 4;
inline constexpr int kStatsLayoutWeight = kDaysWeight + kWaitsWeight + kTextWeight;

// Adds the tables and triggers (as layout 4 wrote them) to a file of the earlier layout and
// fills them from its rows, over the ids `run` was planned for; inside the caller's transaction.
// The aggregates are left empty when a later step rebuilds them anyway (`fillAggregates`).
int migrateToStatsLayout(MigrationRun& run, bool fillAggregates);
// Layout 5: the same triggers, their outcome tests written as comparisons (a list made SQLite
// build a temporary table at each run of each statement: most of a record's time).
int replaceStatsTriggers(MigrationRun& run);
// Layout 6: the aggregates keyed by service address as well, rebuilt from the rows, and their
// triggers with them.
int keyStatsByService(MigrationRun& run);

// An SQL condition on the row `alias` ("e", "NEW", "OLD"): the row is a counted rental.
std::string countedRental(std::string_view alias);
// An SQL condition on the row `alias`: the service kept the rental's price.
std::string priceKept(std::string_view alias);

}  // namespace vorpa::history_schema
