/*
 * Keeps the state of each control in plain containers and lets a test act through onWait where a
 * real window would dispatch input. The chooser and the table each point at two-column rows, and
 * setProjectRows makes both point at the same object. Inserts and cell writes go through own(),
 * which splits the two first; clearing swaps in a new object instead.
 */
#include "tests/support/InMemoryWindow.h"

#include "seam/WindowRules.h"
#include "util/Encoding.h"

namespace vorpa::testing {

using window_rules::isValidIndex;

std::string InMemoryWindow::editText(ControlId edit) const {
    const auto it = edits_.find(edit);
    return it == edits_.end() ? std::string() : it->second;
}

// No value means the shown text lost characters in conversion; a box never written to still gives
// an exact empty string.
std::optional<std::string> InMemoryWindow::exactEditText(ControlId edit) const {
    if (inexact_.contains(edit)) {
        return std::nullopt;
    }
    return editText(edit);
}

void InMemoryWindow::setEditText(ControlId edit, std::string_view text) {
    edits_[edit] = std::string(text);
    inexact_.erase(edit);
}

void InMemoryWindow::typeUtf8(ControlId edit, std::string_view utf8) {
    // As the real box: the text shown is the converter's, and only a text GBK holds whole is
    // exact.
    setEditText(edit, CodePageConverter(CodePageConverter::Direction::Utf8ToLocal).convert(utf8));
    // The mark has to come after setEditText, which erases it for every text it stores.
    if (!exactUtf8ToLocal(utf8)) {
        inexact_.insert(edit);
    }
}

bool InMemoryWindow::isChecked(ControlId checkBox) const {
    const auto it = checked_.find(checkBox);
    return it != checked_.end() && it->second;
}

void InMemoryWindow::setComboSelection(int position) {
    selection_ = window_rules::boundComboSelection(position, comboItemCount());
}

// A count above 1 means the chooser and the table still share these rows, so the side about to
// change takes its own copy. The other side is then sole owner and later changes its rows in
// place.
TextRows& InMemoryWindow::own(std::shared_ptr<TextRows>& rows) {
    if (rows.use_count() > 1) {
        rows = std::make_shared<TextRows>(*rows);
    }
    return *rows;
}

void InMemoryWindow::clearComboItems() {
    // A new object rather than emptied rows: the table may share the old ones and must keep them.
    items_ = std::make_shared<TextRows>(2);
    selection_ = -1;
}

int InMemoryWindow::insertComboItem(int position, std::string_view text) {
    if (position < 0) {
        return -1;
    }
    // A position past the end appends: with 3 items, 7 becomes 3.
    const int at = position > comboItemCount() ? comboItemCount() : position;
    TextRows& items = own(items_);
    items.insertRow(at);
    items.setCell(at, 1, text);
    // The selection stays on its item: with item 2 selected, an insert at 1 moves it to 3 and an
    // insert at 3 leaves it. No selection (-1) is below every position and stays.
    if (selection_ >= at) {
        ++selection_;
    }
    return at;
}

std::string InMemoryWindow::comboItemText(int position) const {
    return std::string(items_->cell(position, 1));
}

int InMemoryWindow::insertTableRow(int position) {
    // Unlike in the chooser, a negative position appends too.
    const int at = (position < 0 || position > tableRowCount()) ? tableRowCount() : position;
    own(rows_).insertRow(at);
    return at;
}

void InMemoryWindow::setTableCell(int row, int column, std::string_view text) {
    // Checked before own(), so an ignored write does not split shared rows.
    if (isValidIndex(row, tableRowCount()) && isValidIndex(column, 2)) {
        own(rows_).setCell(row, column, text);
    }
}

std::string InMemoryWindow::tableCell(int row, int column) const {
    return std::string(rows_->cell(row, column));
}

int InMemoryWindow::lastTableRowWith(int column, std::string_view text) const {
    // Searches upwards from the last row; a bad column, an empty table and no match all end at -1.
    int row = isValidIndex(column, 2) ? tableRowCount() - 1 : -1;
    while (row >= 0 && rows_->cell(row, column) != text) {
        --row;
    }
    return row;
}

// The rows become the chooser's and the table's at once, shared, not copied.
void InMemoryWindow::setProjectRows(TextRows projects) {
    if (projects.columns() != 2) {
        return;
    }
    rows_ = std::make_shared<TextRows>(std::move(projects));
    items_ = rows_;
    selection_ = -1;
}

void InMemoryWindow::setStatusText(int part, std::string_view text) {
    if (window_rules::isValidStatusPart(part)) {
        status_[part] = std::string(text);
    }
}

std::string InMemoryWindow::statusText(int part) const {
    return window_rules::isValidStatusPart(part) ? status_[part] : std::string();
}

bool InMemoryWindow::copyToClipboard(std::string_view text) {
    if (!clipboardAvailable) {
        return false;
    }
    clipboard = std::string(text);
    return true;
}

void InMemoryWindow::processPendingEvents() {
    // Adds nothing to `waits`, so onWait gets the number of the last wait again, or 0 before the
    // first.
    if (onWait) {
        onWait(static_cast<int>(waits.size()));
    }
}

bool InMemoryWindow::waitResponsive(long long milliseconds) {
    if (!open_) {
        return false;
    }
    // Recorded before onWait runs, so the first wait is number 1.
    waits.push_back(milliseconds);
    if (onWait) {
        onWait(static_cast<int>(waits.size()));
    }
    // Read again, as onWait may have closed the window.
    return open_;
}

}  // namespace vorpa::testing
