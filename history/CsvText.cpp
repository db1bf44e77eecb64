/*
 * Builds CSV lines from fields, guarding and quoting each one on the way; the heading is such a
 * line with an optional byte-order mark in front.
 */
#include "history/CsvText.h"

namespace vorpa {
namespace {

bool looksLikeFormula(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const auto first = static_cast<unsigned char>(text.front());
    return first == '=' || first == '+' || first == '-' || first == '@' || first < 0x20;
}

// Quoted when a reader would split or trim it otherwise.
bool needsQuotes(std::string_view text) {
    return text.find_first_of(",\"\r\n") != std::string_view::npos ||
           (!text.empty() && (text.front() == ' ' || text.back() == ' '));
}

}  // namespace

std::string csvField(std::string_view utf8) {
    // The apostrophe goes in before the quoting test, so it ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1". A negative number such as -5 gets one too.
    std::string text = looksLikeFormula(utf8) ? "'" : "";
    text += utf8;
    if (!needsQuotes(text)) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        // A quote inside a quoted field is doubled, so a"b becomes "a""b".
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

std::string csvLine(const std::vector<std::string>& fields, const CsvStyle& style) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += csvField(fields[i]);
    }
    line += style.crlf ? "\r\n" : "\n";
    return line;
}

std::string csvHeading(const std::vector<std::string>& titles, const CsvStyle& style) {
    return (style.byteOrderMark ? "\xEF\xBB\xBF" : "") + csvLine(titles, style);
}

}  // namespace vorpa
