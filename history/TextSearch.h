#pragma once

// The history's text filter on a large file: the trigram index (entries_text,
// history/StatsLayout.h) finds the rows that hold every three-character piece of the text, a
// superset of the rows that hold the text; the filter's own LIKE terms then keep the exact
// ones, so that the result is the same as without the index.

#include <optional>
#include <string>
#include <string_view>

namespace vorpa {

// An FTS5 query for the rows of entries_text that hold every trigram of `text` ("abc" AND
// "bcd" ...); nothing when the index cannot help: fewer than three characters, or text that
// is not UTF-8 or holds a NUL.
std::optional<std::string> trigramQuery(std::string_view text);

}  // namespace vorpa
