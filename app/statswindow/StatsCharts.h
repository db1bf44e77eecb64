#pragma once

// The statistics window's three charts, each drawn anew from figures already read: the spend
// per day (bars), how long the numbers waited for their SMS (a histogram), and the success
// rate per project (bars, the chosen project's set apart).

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "history/HistoryStats.h"

class QChart;

namespace vorpa {

// `days`: (local day since the epoch, spend in price units), days without spend left out;
// bars from `firstDay` to `lastDay` (both included; at most kMostDayBars, the latest).
inline constexpr int kMostDayBars = 120;
void showSpendPerDay(QChart& chart, const std::vector<std::pair<std::int64_t, std::int64_t>>& days,
                     std::int64_t firstDay, std::int64_t lastDay);

// The waits in about ten buckets of a round width, wide enough for nine in ten of them; the
// rest in a last bucket "≥ …".
struct WaitBucket {
    QString label;  // "0:10" (its lower edge), "≥ 2:00" for the last
    std::int64_t count = 0;
};
std::vector<WaitBucket> waitBuckets(const WaitCounts& waits);
void showWaitDistribution(QChart& chart, const WaitCounts& waits, const QString& title);

// One bar per project (title, else ID), in percent.
void showSuccessRates(QChart& chart, const std::vector<ProjectStats>& projects,
                      const std::string& chosenId);

}  // namespace vorpa
