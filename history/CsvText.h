#pragma once

// The history as CSV text (RFC 4180, UTF-8), one writer for the history window's export and
// `vorpa-cli history --csv`. Fields are quoted where needed. A field that a spreadsheet would
// take for a formula (it begins with = + - @ or a control character) gets a leading
// apostrophe: SMS text and the service's replies come from outside and must not run as
// formulas when the file is opened.

#include <string>
#include <string_view>
#include <vector>

namespace vorpa {

// What differs between readers: spreadsheet programs want a byte-order mark (or they take the
// Chinese for another code page) and CR LF; scripts want neither.
struct CsvStyle {
    bool byteOrderMark = false;  // before the heading
    bool crlf = false;           // CR LF after each line instead of LF
};

// One field as it stands between the commas.
std::string csvField(std::string_view utf8);
// One line of fields, its line end included.
std::string csvLine(const std::vector<std::string>& fields, const CsvStyle& style);
// The first line: the byte-order mark when the style has one, then the column titles.
std::string csvHeading(const std::vector<std::string>& titles, const CsvStyle& style);

}  // namespace vorpa
