#pragma once

// Finding the result keywords of kResultKeywords in a text in one pass.
//
// Every keyword holds a "_", so the text is scanned for that byte alone and only the keywords
// whose first "_" would stand there are compared.

#include <cstddef>
#include <optional>
#include <string_view>

#include "service/ResultKeywords.h"

namespace vorpa {

// Index into kResultKeywords of the first row whose keyword `localText` (GBK, up to its first
// NUL) contains starting at a character, or nothing.
std::optional<std::size_t> findResultKeyword(std::string_view localText);

// findResultKeyword over utf8ToLocal(utf8Text), found in the UTF-8 bytes themselves. The
// conversion keeps every ASCII byte as an ASCII character in the same order and turns
// everything else into bytes that no keyword holds, while an ASCII byte is never part of a
// longer UTF-8 character: a keyword's bytes occur in the one text exactly when they occur in
// the other, even in text that is not valid UTF-8. Whether they start a character of the GBK
// form is decided on the GBK form of the non-ASCII run before them, since a character such as
// "€" becomes a single byte that takes the keyword's first letter into a pair.
std::optional<std::size_t> findResultKeywordInUtf8(std::string_view utf8Text);

}  // namespace vorpa
