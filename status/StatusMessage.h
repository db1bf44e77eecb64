#pragma once

// What the status bar's message part says after an operation.

#include <string_view>

#include "seam/MainWindow.h"

namespace vorpa {

// Shows a UTF-8 message of the program's own in the message part (as GBK).
void showStatus(MainWindow& window, std::string_view utf8Message);

// Shows the message of the first result keyword (service/ResultKeywords.h) that the GBK `text`
// contains (case-sensitive, never starting inside a two-byte character) in the message part.
// Without a keyword the status bar keeps what it showed.
void showResultMessage(MainWindow& window, std::string_view text);

// showResultMessage(window, utf8ToLocal(utf8Text)) without converting the text.
void showResultMessageForUtf8(MainWindow& window, std::string_view utf8Text);

}  // namespace vorpa
