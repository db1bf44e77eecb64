#include "projects/ApplySelectedProject.h"

namespace vorpa {

// The lookup goes by title, not by position: every row whose title equals the chosen item's
// text byte for byte writes its ID, so the last such row wins; without one the box is left
// as it is.
void applySelectedProject(MainWindow& window) {
    // Nothing in the scan changes the chooser, so its text is taken once, not per row.
    const std::string chosenTitle = window.comboItemText(window.comboSelection());
    const int rows = window.tableRowCount();
    for (int row = 0; row < rows; ++row) {
        if (window.tableCell(row, 1) == chosenTitle) {
            window.setEditText(ControlId::编辑框_项目ID, window.tableCell(row, 0));
        }
    }
}

}  // namespace vorpa
