/*
 * Turns price texts into whole units and back without floating point, so no rounding creeps in.
 * parsePrice checks the shape first, then gathers whole and decimal digits into one integer;
 * formatPrice splits that integer again. Both rely on kDecimals matching kPriceUnitsPerYuan: four
 * decimals, 10000 units.
 */
#include "history/HistoryPrice.h"

namespace vorpa {
namespace {

constexpr int kDecimals = 4;
// Twelve whole digits keep any sum of a million rows far inside 64 bits.
constexpr std::size_t kMaxWholeDigits = 12;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<std::int64_t> parsePrice(std::string_view text) {
    text = trimmed(text);
    // The length check keeps a lone quote from counting as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = trimmed(text.substr(1, text.size() - 2));
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Both ".5" and "5." are refused.
    if (whole.empty() || whole.size() > kMaxWholeDigits ||
        (point != std::string_view::npos && (fraction.empty() || fraction.size() > kDecimals))) {
        return std::nullopt;
    }
    std::int64_t units = 0;
    for (const char c : whole) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        units = units * 10 + (c - '0');
    }
    // Missing decimals count as zeros: "12.3" gives 12, then 3, 0, 0, 0, so 123000.
    for (std::size_t i = 0; i < kDecimals; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (!isDigit(c)) {
            return std::nullopt;
        }
        units = units * 10 + (c - '0');
    }
    return units;
}

std::string formatPrice(std::int64_t units) {
    const bool negative = units < 0;
    // Negated as unsigned, since the lowest 64-bit value has no positive counterpart.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string fraction = std::to_string(magnitude % kPriceUnitsPerYuan);
    // Restores leading zeros: 125 units leave "125", which becomes "0125".
    fraction.insert(0, kDecimals - fraction.size(), '0');
    while (fraction.size() > 2 && fraction.back() == '0') {
        fraction.pop_back();
    }
    return (negative ? "-" : "") + std::to_string(magnitude / kPriceUnitsPerYuan) + "." + fraction;
}

}  // namespace vorpa
