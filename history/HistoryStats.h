#pragma once

// What the history says about each project over a period: how many numbers were rented, how
// many got their SMS, how long that took, what was spent and what a code really cost once the
// numbers that got nothing are counted.
//
// A rental is a Rental or Hold row that got a number (a refusal gets none, a failed exchange is
// never recorded) and whose outcome is not a refusal. Its project is the one rented for (for a
// hold, the next project). It got its SMS when an SMS was attached to it; a second SMS to the
// same number is no second code. The service keeps the price when an SMS arrived or the number
// is still held or kept for the next project; a number given back before its SMS is refunded.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorpa {

// Which rentals count; every part left empty counts all. Times in ms since the Unix epoch.
struct StatsFilter {
    std::int64_t sinceMs = 0;    // rentals with sinceMs <= time (0: no bound)
    std::int64_t untilMs = 0;    // ... and time < untilMs (0: no bound)
    std::string account = {};    // exactly this account
    std::string projectId = {};  // exactly this project ID
    // Exactly this service address (an empty one: the rentals recorded without one, by builds
    // that kept none); none: every service.
    std::optional<std::string> service = std::nullopt;
};

// How many rentals waited how long for their SMS: whole seconds (rounded down) to the count.
using WaitCounts = std::map<std::int64_t, std::int64_t>;

// The wait at the `percent`-th percentile by nearest rank (the smallest wait that at least
// `percent` % of the waits do not exceed), in whole seconds; nothing without waits.
std::optional<std::int64_t> waitPercentile(const WaitCounts& waits, int percent);

struct ProjectStats {
    std::string projectId = {};     // empty in the line for all projects
    std::string projectTitle = {};  // the newest title on record
    std::int64_t rentals = 0;
    std::int64_t codes = 0;          // rentals that got their SMS
    std::int64_t pricedRentals = 0;  // rentals whose price the service kept, price known
    std::int64_t spentUnits = 0;     // their prices (history/HistoryPrice.h units)
    WaitCounts waits = {};           // from rental to SMS, one per code

    // codes / rentals, 0 without rentals.
    double successRate() const;
    std::optional<std::int64_t> medianSeconds() const { return waitPercentile(waits, 50); }
    std::optional<std::int64_t> p90Seconds() const { return waitPercentile(waits, 90); }
    // spentUnits / codes rounded to the nearest unit; nothing without codes.
    std::optional<std::int64_t> costPerCodeUnits() const;

    // Adds `other`'s figures (not its names).
    void add(const ProjectStats& other);

    bool operator==(const ProjectStats&) const = default;
};

struct HistoryStats {
    std::vector<ProjectStats> projects;  // most rentals first, then by project ID
    ProjectStats all;                    // the sum over `projects`
};

}  // namespace vorpa
