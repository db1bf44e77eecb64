#pragma once

// Project lists for the window tests, and the two ways of putting them into a window: the batch
// (setProjectRows) and the item-by-item filling the operations did before it. Header-only, so
// that the in-memory and the Qt window tests share it.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "seam/MainWindow.h"
#include "seam/TextRows.h"

namespace vorpa::testing {

using ProjectPairs = std::vector<std::pair<std::string, std::string>>;  // ID, title (GBK)

// The rows setProjectRows takes: ID, then title.
inline TextRows rowsOf(const ProjectPairs& projects) {
    TextRows rows(2);
    for (const auto& [id, title] : projects) {
        rows.appendRow({id, title});
    }
    return rows;
}

// Clears chooser and table, then inserts project by project.
inline void fillOneByOne(MainWindow& window, const ProjectPairs& projects) {
    window.clearComboItems();
    window.clearTable();
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const int position = static_cast<int>(i);
        window.insertComboItem(position, projects[i].second);
        const int row = window.insertTableRow(position);
        window.setTableCell(row, 0, projects[i].first);
        window.setTableCell(row, 1, projects[i].second);
    }
}

}  // namespace vorpa::testing
