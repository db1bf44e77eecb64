#pragma once

// The history window's footer: how many rows the filter selects, and the rentals and money
// spent per project among them.

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "history/HistoryStore.h"

namespace vorpa {

// An amount such as "12.50", "3", "0.5" in hundredths; nullopt for anything else.
std::optional<std::int64_t> amountInCents(std::string_view amount);
// Hundredths as "12.50".
QString centsText(std::int64_t cents);

struct HistoryFooterText {
    QString line;     // what the footer shows: the count, the sums, the first few projects
    QString details;  // every project, one a line (the footer's tooltip)
};

HistoryFooterText historyFooter(std::int64_t rows, const std::vector<ProjectTotals>& totals);

}  // namespace vorpa
