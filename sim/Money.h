#pragma once

// Amounts of money in whole cents. The simulator never stores money as floating point, so
// balances add up exactly however many rentals, refunds and transfers happen.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorpa::sim {

using Cents = std::int64_t;

// Reads "12", "12.5" or "12.50": ASCII digits (at most nine before the point), an optional
// point followed by one or two digits. Anything else (signs, exponents, blanks, a third
// decimal) gives nothing.
std::optional<Cents> parseAmount(std::string_view text);

// "12.50": whole units, a point and exactly two decimals. Negative amounts get a leading "-".
std::string formatAmount(Cents cents);

}  // namespace vorpa::sim
