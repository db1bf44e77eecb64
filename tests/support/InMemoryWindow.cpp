#include "tests/support/InMemoryWindow.h"

#include "app/core/WindowRules.h"

namespace vorpa::testing {

using window_rules::isValidIndex;

std::string InMemoryWindow::editText(ControlId edit) const {
    const auto it = edits_.find(edit);
    return it == edits_.end() ? std::string() : it->second;
}

void InMemoryWindow::setEditText(ControlId edit, std::string_view text) {
    edits_[edit] = std::string(text);
}

bool InMemoryWindow::isChecked(ControlId checkBox) const {
    const auto it = checked_.find(checkBox);
    return it != checked_.end() && it->second;
}

void InMemoryWindow::setComboSelection(int position) {
    selection_ = window_rules::boundComboSelection(position, comboItemCount());
}

void InMemoryWindow::clearComboItems() {
    items_.clear();
    selection_ = -1;
}

int InMemoryWindow::insertComboItem(int position, std::string_view text) {
    if (position < 0) {
        return -1;
    }
    const int at = position > comboItemCount() ? comboItemCount() : position;
    items_.insert(items_.begin() + at, std::string(text));
    if (selection_ >= at) {
        ++selection_;
    }
    return at;
}

std::string InMemoryWindow::comboItemText(int position) const {
    return isValidIndex(position, comboItemCount()) ? items_[static_cast<std::size_t>(position)]
                                                    : std::string();
}

int InMemoryWindow::insertTableRow(int position) {
    const int at = (position < 0 || position > tableRowCount()) ? tableRowCount() : position;
    rows_.insert(rows_.begin() + at, std::vector<std::string>(2));
    return at;
}

void InMemoryWindow::setTableCell(int row, int column, std::string_view text) {
    if (isValidIndex(row, tableRowCount()) && isValidIndex(column, 2)) {
        rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
    }
}

std::string InMemoryWindow::tableCell(int row, int column) const {
    if (!isValidIndex(row, tableRowCount()) || !isValidIndex(column, 2)) {
        return {};
    }
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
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
    if (onWait) {
        onWait(static_cast<int>(waits.size()));
    }
}

bool InMemoryWindow::waitResponsive(long long milliseconds) {
    if (!open_) {
        return false;
    }
    waits.push_back(milliseconds);
    if (onWait) {
        onWait(static_cast<int>(waits.size()));
    }
    return open_;
}

}  // namespace vorpa::testing
