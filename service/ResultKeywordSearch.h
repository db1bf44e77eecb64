#pragma once

// Finding the result keywords of kResultKeywords in a text in one pass.
//
// Every keyword holds a "_", so the text is scanned for that byte alone and only the keywords
// whose first "_" would stand there are compared.

#include <cstddef>
#include <optional>
#include <string_view>

#include "app/MainWindow.h"

namespace vorpa {

// Index into kResultKeywords of the first row whose keyword `localText` (GBK, up to its first
// NUL) contains starting at a character, or nothing.
std::optional<std::size_t> findResultKeyword(std::string_view localText);

// findResultKeyword over utf8ToLocal(utf8Text), found in the UTF-8 bytes themselves. The
// conversion keeps every ASCII byte as an ASCII character in the same order and turns
// everything else into characters that no keyword holds (a two-byte character or "?"), while
// an ASCII byte is never part of a longer UTF-8 character: a keyword occurs in the one text
// exactly when it occurs in the other, even in text that is not valid UTF-8.
std::optional<std::size_t> findResultKeywordInUtf8(std::string_view utf8Text);

// showResultMessage(window, utf8ToLocal(utf8Text)) without converting the text.
void showResultMessageForUtf8(MainWindow& window, std::string_view utf8Text);

}  // namespace vorpa
