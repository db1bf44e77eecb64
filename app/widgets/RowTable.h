#pragma once

// The tables of the board and history windows: records the user reads, selects and copies from,
// never edits.

class QTableView;

namespace vorpa {

// Sets `table` up as such a list: whole rows are selected, no cell is edited, a row is one line
// of text, Tab leaves the table, no row numbers show, and the context menu is the window's own
// (customContextMenuRequested). Selection mode, columns and the menu itself are the window's.
void setUpRowTable(QTableView& table);

}  // namespace vorpa
