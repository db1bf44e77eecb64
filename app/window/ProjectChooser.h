#pragma once

// The project chooser: an editable drop-down list that reports only the user's choices.
//
// QComboBox::activated also fires when the typed text happens to match an item and the edit
// field is left or Enter is pressed; here that counts as typing, not as a choice. Choices are
// reported through a queued call, so listeners see the combo box with its new selection after it
// has finished its own processing.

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
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showPopup() override;

  private:
    void onActivated(int index);

    int dropDownMinHeight_;
    // Set while the edit field finishes an edit (Enter, focus leaving).
    bool finishingEdit_ = false;
};

}  // namespace vorpa
