#include "cli/TerminalText.h"

#include <array>

namespace vorpa::cli {
namespace {

std::string hexEscape(std::string_view prefix, unsigned value) {
    static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                     '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string text(prefix);
    text += kDigits[(value >> 4) & 0xF];
    text += kDigits[value & 0xF];
    return text;
}

}  // namespace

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
