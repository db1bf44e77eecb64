#pragma once

// Prices as the history keeps them: whole ten-thousandths of the currency unit, so that sums
// are exact.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorpa {

inline constexpr std::int64_t kPriceUnitsPerYuan = 10000;

// A price as the service writes it: digits with at most four decimals ("0.5", "12.30", "3"),
// optionally inside double quotes, blanks around it ignored. Nothing for anything else
// (negative, exponent, too large, empty).
std::optional<std::int64_t> parsePrice(std::string_view text);

// "0.50", "12.30", "0.0125": at least two decimals, more only when they are not zero.
std::string formatPrice(std::int64_t units);

}  // namespace vorpa
