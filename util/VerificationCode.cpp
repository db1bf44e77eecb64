#include "util/VerificationCode.h"

#include <cstddef>
#include <vector>

namespace vorpa {
namespace {

constexpr std::size_t kShortestCode = 4;
constexpr std::size_t kLongestCode = 8;

// GBK characters the finder knows, as their two bytes.
constexpr unsigned kFullWidthZero = 0xA3B0;   // "０"; "９" is 0xA3B9
constexpr unsigned kFullWidthPoint = 0xA3AE;  // "．"
constexpr unsigned kMa = 0xC2EB;              // "码"
constexpr unsigned kHao = 0xBAC5;             // "号": "号码" is a phone number, not a code

// One character of the text, reduced to what the finder asks of it.
struct Symbol {
    char digit = 0;  // '0'..'9' for a digit in either width, else 0
    char ascii = 0;  // the character itself when it is ASCII, else 0
    bool point = false;
    bool marker = false;  // ends a marker
    unsigned wide = 0;    // the two bytes of a two-byte character, else 0
};

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the last four symbols, the newest being `symbols.back()`, spell "code" in any case.
bool endsWithCode(const std::vector<Symbol>& symbols) {
    constexpr std::string_view kCode = "code";
    if (symbols.size() < kCode.size()) {
        return false;
    }
    const std::size_t first = symbols.size() - kCode.size();
    for (std::size_t i = 0; i < kCode.size(); ++i) {
        if (lowerAscii(symbols[first + i].ascii) != kCode[i]) {
            return false;
        }
    }
    return true;
}

std::vector<Symbol> symbolsOf(std::string_view text) {
    std::vector<Symbol> symbols;
    symbols.reserve(text.size());
    for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        Symbol symbol;
        if (lead >= 0x80) {
            // A lead byte at the very end has no second byte: it stays an unknown character.
            if (i + 1 < text.size() && text[i + 1] != '\0') {
                symbol.wide = (lead << 8) | static_cast<unsigned char>(text[++i]);
            }
            if (symbol.wide >= kFullWidthZero && symbol.wide <= kFullWidthZero + 9) {
                symbol.digit = static_cast<char>('0' + (symbol.wide - kFullWidthZero));
            }
            symbol.point = symbol.wide == kFullWidthPoint;
            symbol.marker = symbol.wide == kMa && (symbols.empty() || symbols.back().wide != kHao);
            symbols.push_back(symbol);
            continue;
        }
        symbol.ascii = static_cast<char>(lead);
        if (symbol.ascii >= '0' && symbol.ascii <= '9') {
            symbol.digit = symbol.ascii;
        }
        symbol.point = symbol.ascii == '.';
        symbols.push_back(symbol);
        symbols.back().marker = endsWithCode(symbols);
    }
    return symbols;
}

// The digits of `text` in either width, folded to ASCII, in order; everything else dropped.
std::string digitsOf(std::string_view text) {
    std::string digits;
    for (const Symbol& symbol : symbolsOf(text)) {
        if (symbol.digit != 0) {
            digits += symbol.digit;
        }
    }
    return digits;
}

// Whether the run of digits [begin, end) is the integer or the fraction part of a decimal
// number: a point joins it to another digit.
bool isPartOfDecimal(const std::vector<Symbol>& symbols, std::size_t begin, std::size_t end) {
    const bool fractionPart =
        begin >= 2 && symbols[begin - 1].point && symbols[begin - 2].digit != 0;
    const bool integerPart =
        end + 1 < symbols.size() && symbols[end].point && symbols[end + 1].digit != 0;
    return fractionPart || integerPart;
}

}  // namespace

std::string findVerificationCode(std::string_view sms, std::string_view rentedNumber) {
    const std::vector<Symbol> symbols = symbolsOf(sms);
    const std::string numberDigits = digitsOf(rentedNumber);

    std::string firstCandidate;
    bool markerSeen = false;  // a marker since the last run of digits
    for (std::size_t i = 0; i < symbols.size();) {
        if (symbols[i].digit == 0) {
            markerSeen = markerSeen || symbols[i].marker;
            ++i;
            continue;
        }
        const std::size_t begin = i;
        std::string run;
        for (; i < symbols.size() && symbols[i].digit != 0; ++i) {
            run += symbols[i].digit;
        }
        const bool followsMarker = markerSeen;
        markerSeen = false;
        const bool candidate = run.size() >= kShortestCode && run.size() <= kLongestCode &&
                               !isPartOfDecimal(symbols, begin, i) &&
                               numberDigits.find(run) == std::string::npos;
        if (!candidate) {
            continue;
        }
        if (followsMarker) {
            return run;
        }
        if (firstCandidate.empty()) {
            firstCandidate = run;
        }
    }
    return firstCandidate;
}

}  // namespace vorpa
