/*
 * Converts between decimal text and whole cents using integer digit arithmetic only, so no
 * rounding takes place in either direction.
 */
#include "sim/Money.h"

namespace vorpa::sim {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<Cents> parseAmount(std::string_view text) {
    // Nine digits keep the largest result at 99999999999 cents, far inside 64 bits, so the sums
    // below need no overflow check.
    constexpr std::size_t kMaxWholeDigits = 9;
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || whole.size() > kMaxWholeDigits) {
        return std::nullopt;
    }
    // "12" passes without a point, but "12." is refused.
    if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 2)) {
        return std::nullopt;
    }
    Cents cents = 0;
    for (const char c : whole) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        cents = cents * 10 + (c - '0');
    }
    Cents decimals = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        // A missing decimal counts as zero: "12.5" yields decimals 50 and a result of 1250, not
        // 1205.
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (!isDigit(c)) {
            return std::nullopt;
        }
        decimals = decimals * 10 + (c - '0');
    }
    return cents * 100 + decimals;
}

std::string formatAmount(Cents cents) {
    const bool negative = cents < 0;
    // Work on the unsigned magnitude so that even the most negative value formats safely.
    const auto magnitude =
        negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    // The sign is kept apart because -5 cents has zero whole units; it becomes "-0.05".
    const std::uint64_t decimals = magnitude % 100;
    std::string out = negative ? "-" : "";
    out += std::to_string(magnitude / 100);
    out += '.';
    out += static_cast<char>('0' + decimals / 10);
    out += static_cast<char>('0' + decimals % 10);
    return out;
}

}  // namespace vorpa::sim
