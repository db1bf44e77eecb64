#pragma once

// A table for the terminal: columns padded to the widest cell as the terminal shows it (a
// Chinese character takes two columns), numbers to the right, text to the left.

#include <string>
#include <vector>

namespace vorpa::cli {

enum class Align { Left, Right };

// The lines of the table, each without its line end and without trailing blanks; every cell
// goes through visibleText first (a control character in a project title shows as an escape).
std::vector<std::string> alignedTable(const std::vector<std::vector<std::string>>& rows,
                                      const std::vector<Align>& aligns);

}  // namespace vorpa::cli
