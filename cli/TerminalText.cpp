/*
 * Makes text fit for a terminal and measures the columns it fills. visibleText works byte by byte
 * and replaces control characters with escapes, while displayWidth decodes whole characters and
 * adds up their widths. Neither calls the other: a caller that aligns text must escape first and
 * measure the result, because an escape is wider than the character it replaces.
 */
#include "cli/TerminalText.h"

#include <array>
#include <utility>

namespace vorpa::cli {
namespace {

// Writes just the low eight bits, as two digits: 0x1B gives "1" and "b".
std::string hexEscape(std::string_view prefix, unsigned value) {
    static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                     '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string text(prefix);
    text += kDigits[(value >> 4) & 0xF];
    text += kDigits[value & 0xF];
    return text;
}

}  // namespace

// A CR without an LF after it is escaped even when breaks are kept, since it would send the cursor
// back over the line already written.
std::string visibleText(std::string_view utf8, LineBreaks breaks) {
    const bool keepBreaks = breaks == LineBreaks::Kept;
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto byte = static_cast<unsigned char>(c);
        if (keepBreaks && (c == '\t' || c == '\n')) {
            shown += c;
        } else if (keepBreaks && c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
            // CR LF ends a line like LF does.
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += hexEscape("\\x", byte);
        } else if (byte == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            // U+0080..U+009F in UTF-8: some terminals take U+009B as CSI.
            shown += hexEscape("\\u00", static_cast<unsigned char>(utf8[++i]));
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace vorpa::cli

namespace vorpa::cli {
namespace {

// The code point at `at` and its length; a byte that starts no character is itself, length 1.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // Length 0 stands for a stray continuation byte or an impossible lead. These, and a character
    // cut off by the end of the text, count as one byte, so the loop in displayWidth moves on.
    if (length <= 1 || at + length > text.size()) {
        return {lead, 1};
    }
    // The mask keeps the lead's payload bits: for E9 A1 B9, 0x7F >> 3 is 0x0F, which leaves 9, and
    // the two further bytes add six bits each to give U+9879.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return {lead, 1};
        }
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length};
}

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool isZeroWidth(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

}  // namespace

std::size_t displayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto [code, length] = decode(utf8, at);
        width += isZeroWidth(code) ? 0 : isWide(code) ? 2 : 1;
        at += length;
    }
    return width;
}

}  // namespace vorpa::cli
