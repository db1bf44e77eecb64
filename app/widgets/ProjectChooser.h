#pragma once

// The project chooser: an editable drop-down list whose selection changes only by a choice of
// the user, and every such change is reported.
//
// A choice is a click on an item of the opened list, Enter in the list, the arrow and page keys
// while the chooser has the focus, a wheel turn while it has the focus, and leaving the edit field
// (Enter, Tab, a click elsewhere) with an item's exact title typed into it. Typing itself changes
// nothing. A wheel turn over the chooser without the focus is not for it: it neither moves the
// selection nor takes the focus. Choices are reported through a queued call, so listeners see the
// combo box with its new selection after it has finished its own processing.

#include <QComboBox>

namespace vorpa {

class ProjectChooser : public QComboBox {
    Q_OBJECT

  public:
    ProjectChooser(int dropDownMinHeight, QWidget* parent);

  Q_SIGNALS:
    // The user accepted the item at `index` (also the one already selected).
    void itemChosen(int index);

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void showPopup() override;

  private:
    int dropDownMinHeight_;
};

}  // namespace vorpa
