/*
 * Does the arithmetic on a project's counted rentals: wait percentiles, success rate, cost per
 * code and the summing of figures.
 */
#include "history/HistoryStats.h"

#include <algorithm>

namespace vorpa {

std::optional<std::int64_t> waitPercentile(const WaitCounts& waits, int percent) {
    std::int64_t total = 0;
    for (const auto& [seconds, count] : waits) {
        total += count;
    }
    if (total <= 0) {
        return std::nullopt;
    }
    // The rank of the nearest-rank percentile: ceil(percent * total / 100), at least 1.
    const std::int64_t rank = std::max<std::int64_t>(1, (percent * total + 99) / 100);
    // Waits are walked from shortest to longest until the rank is covered: for 5 waits at 90 %,
    // (450 + 99) / 100 gives rank 5, the longest.
    std::int64_t seen = 0;
    for (const auto& [seconds, count] : waits) {
        seen += count;
        if (seen >= rank) {
            return seconds;
        }
    }
    // A percent above 100 gives a rank beyond the total and ends here.
    return waits.rbegin()->first;
}

double ProjectStats::successRate() const {
    return rentals > 0 ? static_cast<double>(codes) / static_cast<double>(rentals) : 0.0;
}

std::optional<std::int64_t> ProjectStats::costPerCodeUnits() const {
    if (codes <= 0) {
        return std::nullopt;
    }
    // Adding half the divisor rounds: 200 units over 3 codes give 201 / 3 = 67.
    return (spentUnits + codes / 2) / codes;
}

void ProjectStats::add(const ProjectStats& other) {
    rentals += other.rentals;
    codes += other.codes;
    pricedRentals += other.pricedRentals;
    spentUnits += other.spentUnits;
    for (const auto& [seconds, count] : other.waits) {
        waits[seconds] += count;
    }
}

}  // namespace vorpa
