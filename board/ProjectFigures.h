#pragma once

// What the history says of each project lately, as the board window shows it beside the
// project chooser's titles and on the rows that wait: how often a number got its SMS and how
// long that usually took, for the account logged in at the board's service. The window reads
// nothing itself; the figures are handed in.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace vorpa {

// The figures cover the rentals of this many days back from now.
inline constexpr int kFigureDays = 30;
// Fewer rentals than this say too little: no figures are shown.
inline constexpr std::int64_t kFiguresShownFrom = 5;
// A project whose shown rate is under kLowRatePercent over at least kLowRateFrom rentals is
// marked, and renting it says so once.
inline constexpr std::int64_t kLowRateFrom = 10;
inline constexpr int kLowRatePercent = 30;

struct ProjectFigure {
    std::int64_t rentals = 0;
    std::int64_t codes = 0;                     // rentals that got their SMS
    std::optional<std::int64_t> medianSeconds;  // from rental to SMS; nothing without codes

    // codes / rentals in whole percent, rounded to the nearest (as shown); 0 without rentals.
    int ratePercent() const {
        return rentals > 0 ? static_cast<int>((codes * 200 + rentals) / (rentals * 2)) : 0;
    }
    bool shown() const { return rentals >= kFiguresShownFrom; }
    // Judged on the rate as shown, so that a mark never stands beside "30%".
    bool low() const { return rentals >= kLowRateFrom && ratePercent() < kLowRatePercent; }

    bool operator==(const ProjectFigure&) const = default;
};

// By project ID (UTF-8).
using ProjectFigures = std::unordered_map<std::string, ProjectFigure>;

}  // namespace vorpa
