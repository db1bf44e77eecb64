#pragma once

// The history window's footer: how many rows the filter selects, and the rentals and money
// spent per project among them.

#include <QString>
#include <cstdint>
#include <vector>

#include "history/HistoryStore.h"

namespace vorpa {

struct HistoryFooterText {
    QString line;     // what the footer shows: the count, the sums, the first few projects
    QString details;  // every project, one a line (the footer's tooltip)
};

HistoryFooterText historyFooter(std::int64_t rows, const std::vector<ProjectTotals>& totals);

}  // namespace vorpa
