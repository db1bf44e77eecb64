#include "projects/ApplySelectedProject.h"

namespace vorpa {

// The lookup goes by title, not by position: every row whose title equals the chosen item's
// text byte for byte writes its ID, so the last such row decides; without one the box is left
// as it is. Writing only that last ID leaves the box as writing each in turn would (a write
// raises no event), and the window compares the titles where they stand.
void applySelectedProject(MainWindow& window) {
    const std::string chosenTitle = window.comboItemText(window.comboSelection());
    const int row = window.lastTableRowWith(1, chosenTitle);
    if (row >= 0) {
        window.setEditText(ControlId::编辑框_项目ID, window.tableCell(row, 0));
    }
}

}  // namespace vorpa
