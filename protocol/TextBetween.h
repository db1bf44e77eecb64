#pragma once

#include <string>
#include <string_view>

namespace vorpa {

// The bytes of `source` between the first `startMarker` found at or after `startPosition`
// (1-based; 1 or less means the first byte) and the first `endMarker` after it, or the empty
// text when either marker is missing. "#引号" (GBK) in a marker stands for a double quote.
// ASCII letters in the markers match regardless of case unless `caseSensitive`. An empty start
// marker gives everything before the first end marker; an empty end marker gives the empty text.
std::string textBetween(std::string_view source, std::string_view startMarker,
                        std::string_view endMarker, int startPosition = 0,
                        bool caseSensitive = false);

}  // namespace vorpa
