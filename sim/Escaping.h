#pragma once

// Escaping of UTF-8 texts for the two places where the simulator writes markup.

#include <string>
#include <string_view>

namespace vorpa::sim {

// The text as the inside of a JSON string: quote, backslash and control characters escaped,
// everything else (Chinese included) kept as UTF-8.
std::string jsonEscape(std::string_view text);

// The text safe for HTML element content and quoted attribute values.
std::string htmlEscape(std::string_view text);

}  // namespace vorpa::sim
