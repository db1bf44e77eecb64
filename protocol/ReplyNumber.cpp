#include "protocol/ReplyNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/Text.h"

namespace vorpa {
namespace {

constexpr unsigned char kFullWidthRow = 0xA3;  // GBK row of the full-width ASCII forms
constexpr unsigned char kSymbolRow = 0xA1;     // GBK row holding the ideographic space
constexpr unsigned char kIdeographicSpace = 0xA1;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The white space that strtod skips in the C locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t skipDigits(std::string_view s, std::size_t i) {
    while (i < s.size() && isDigit(s[i])) {
        ++i;
    }
    return i;
}

// Reads an exponent's digits, saturating far beyond any double's range.
long long exponentValue(std::string_view digits) {
    long long value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > 100000) {
            return 100000;
        }
    }
    return value;
}

// For a mantissa that from_chars reported out of range: whether it overflowed (the value is at
// least 1) rather than underflowed. `mantissa` holds digits and at most one '.'.
bool overflowed(std::string_view mantissa, long long exponent) {
    const auto point = mantissa.find('.');
    const std::size_t integerDigits = point == std::string_view::npos ? mantissa.size() : point;
    const auto first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos) {
        return false;  // all zeros cannot be out of range; treat as zero anyway
    }
    // Decimal order of the first significant digit: 1 for "1", 0 for "0.1", -1 for "0.01".
    const long long order = first < integerDigits
                                ? static_cast<long long>(integerDigits - first)
                                : -static_cast<long long>(first - integerDigits - 1);
    return order + exponent > 0;
}

}  // namespace

std::string foldFullWidthAscii(std::string_view gbk) {
    gbk = text::untilNul(gbk);
    std::string out;
    out.reserve(gbk.size());
    for (std::size_t i = 0; i < gbk.size();) {
        const std::size_t length = text::charLength(gbk, i);
        if (length == 2) {
            const auto lead = static_cast<unsigned char>(gbk[i]);
            const auto trail = static_cast<unsigned char>(gbk[i + 1]);
            if (lead == kFullWidthRow && trail >= 0xA1 && trail <= 0xFE) {
                out.push_back(static_cast<char>(trail - 0x80));  // A3 A1 '!' .. A3 FE '~'
            } else if (lead == kSymbolRow && trail == kIdeographicSpace) {
                out.push_back(' ');
            } else {
                out.append(gbk.substr(i, 2));
            }
        } else {
            out.push_back(gbk[i]);
        }
        i += length;
    }
    return out;
}

double readLeadingDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t mantissaBegin = i;
    const std::size_t integerEnd = skipDigits(text, i);
    std::size_t mantissaEnd = integerEnd;
    bool anyDigit = integerEnd > mantissaBegin;
    if (integerEnd < text.size() && text[integerEnd] == '.') {
        const std::size_t fractionEnd = skipDigits(text, integerEnd + 1);
        anyDigit = anyDigit || fractionEnd > integerEnd + 1;
        mantissaEnd = fractionEnd;
    }
    if (!anyDigit) {
        return 0.0;
    }
    // An exponent counts only when at least one digit follows the 'e' and its sign.
    std::size_t end = mantissaEnd;
    long long exponent = 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t j = end + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        const std::size_t digitsEnd = skipDigits(text, j);
        if (digitsEnd > j) {
            exponent = exponentValue(text.substr(j, digitsEnd - j));
            exponent = negativeExponent ? -exponent : exponent;
            end = digitsEnd;
        }
    }
    // The span is checked above, so from_chars sees only a plain decimal without sign.
    double value = 0.0;
    const char* const first = text.data() + mantissaBegin;
    const auto [ptr, error] =
        std::from_chars(first, text.data() + end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        const auto mantissa = text.substr(mantissaBegin, mantissaEnd - mantissaBegin);
        value = overflowed(mantissa, exponent) ? HUGE_VAL : 0.0;
    } else if (error != std::errc() || ptr != text.data() + end) {
        value = 0.0;  // cannot happen for a checked span; stay on the safe side
    }
    return negative ? -value : value;
}

std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    constexpr double kMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    if (value >= kMax) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= kMin) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);  // truncates toward zero
}

std::int32_t readReplyNumber(std::string_view reply) {
    return truncateToInt32(readLeadingDecimal(foldFullWidthAscii(reply)));
}

}  // namespace vorpa
