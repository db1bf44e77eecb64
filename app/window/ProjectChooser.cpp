#include "app/window/ProjectChooser.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace vorpa {

ProjectChooser::ProjectChooser(int dropDownMinHeight, QWidget* parent)
    : QComboBox(parent), dropDownMinHeight_(dropDownMinHeight) {
    setEditable(true);
    // Typing neither completes nor selects an item, and never adds one.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, &ProjectChooser::onActivated);
}

void ProjectChooser::keyPressEvent(QKeyEvent* event) {
    const bool finishes = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QScopedValueRollback guard(finishingEdit_, finishingEdit_ || finishes);
    QComboBox::keyPressEvent(event);
}

void ProjectChooser::focusOutEvent(QFocusEvent* event) {
    const QScopedValueRollback guard(finishingEdit_, true);
    QComboBox::focusOutEvent(event);
}

void ProjectChooser::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (popup == window() || popup->height() >= dropDownMinHeight_) {
        return;
    }
    QRect area = popup->geometry();
    const bool opensAbove = area.bottom() < mapToGlobal(QPoint(0, 0)).y();
    if (opensAbove) {
        area.setTop(area.bottom() + 1 - dropDownMinHeight_);
    } else {
        area.setHeight(dropDownMinHeight_);
    }
    popup->setGeometry(area);
}

void ProjectChooser::onActivated(int index) {
    if (finishingEdit_) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, index] { Q_EMIT itemChosen(index); }, Qt::QueuedConnection);
}

}  // namespace vorpa
