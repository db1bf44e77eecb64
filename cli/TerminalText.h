#pragma once

// What vorpa-cli writes as plain text (values, status messages, errors) passes through here
// first, so that text from the service or the command line cannot act on the terminal: a
// control character is written as a visible escape instead ("\x1b" for ESC). Scripts that echo
// a value get the same safe text. JSON output has its own escaping.

#include <string>
#include <string_view>

namespace vorpa::cli {

enum class LineBreaks {
    Escaped,  // one field on one line: tab and newline are escaped too
    Kept,     // a value of several lines (an SMS, the receiving list): tab and newline stay,
              // and CR LF becomes LF
};

// `utf8` with each C0 control (but tab and newline when `breaks` keeps them), DEL and each C1
// control (U+0080..U+009F) replaced by "\xHH" or "\u00HH". Bytes that are not UTF-8 pass
// through unchanged (they start no control sequence on a UTF-8 terminal).
std::string visibleText(std::string_view utf8, LineBreaks breaks = LineBreaks::Escaped);

// The columns `utf8` takes on a terminal: two for East Asian wide and full-width characters
// (Chinese, kana, Hangul, full-width forms, most emoji), none for combining marks, one for any
// other character (a byte that starts no UTF-8 character counts one).
std::size_t displayWidth(std::string_view utf8);

}  // namespace vorpa::cli
