/*
 * Lays out a table in two passes: the first makes the cells printable and finds the widest in each
 * column, the second pads and joins them.
 */
#include "cli/StatsTable.h"

#include <algorithm>

#include "cli/TerminalText.h"

namespace vorpa::cli {

std::vector<std::string> alignedTable(const std::vector<std::vector<std::string>>& rows,
                                      const std::vector<Align>& aligns) {
    std::vector<std::vector<std::string>> shown;
    std::vector<std::size_t> widths(aligns.size(), 0);
    for (const auto& row : rows) {
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < row.size() && i < aligns.size(); ++i) {
            cells.push_back(visibleText(row[i]));
            widths[i] = std::max(widths[i], displayWidth(cells.back()));
        }
        shown.push_back(std::move(cells));
    }
    std::vector<std::string> lines;
    for (const auto& cells : shown) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Widths count terminal columns, not bytes: "项目" is six bytes but four columns, so in
            // a column of width 7 it gets three blanks.
            const std::string pad(widths[i] - displayWidth(cells[i]), ' ');
            line += (i == 0 ? "" : "  ") +
                    (aligns[i] == Align::Right ? pad + cells[i] : cells[i] + pad);
        }
        // A line of blanks only gives npos, and npos + 1 is 0, so it becomes empty.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace vorpa::cli
