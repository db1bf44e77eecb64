#include "app/widgets/ProjectChooser.h"

#include <QAbstractItemView>
#include <QListView>
#include <QWheelEvent>

namespace vorpa {

ProjectChooser::ProjectChooser(int dropDownMinHeight, QWidget* parent)
    : QComboBox(parent), dropDownMinHeight_(dropDownMinHeight) {
    setEditable(true);
    // Typing neither completes nor selects an item, and never adds one.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    // Not Qt::WheelFocus: a wheel turn over the chooser must not take the focus (and with it
    // the wheel) from the control the user is working in.
    setFocusPolicy(Qt::StrongFocus);
    // Every item is one line in the same font: the list opens without measuring each of
    // perhaps 100,000 titles.
    if (auto* list = qobject_cast<QListView*>(view())) {
        list->setUniformItemSizes(true);
    }
    // Every change of the selection by the user reaches QComboBox::activated: the list, the
    // keys, the wheel, and an exact title typed into the edit field once the edit is finished.
    connect(this, &QComboBox::activated, this, [this](int index) {
        QMetaObject::invokeMethod(
            this, [this, index] { Q_EMIT itemChosen(index); }, Qt::QueuedConnection);
    });
}

void ProjectChooser::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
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

}  // namespace vorpa
