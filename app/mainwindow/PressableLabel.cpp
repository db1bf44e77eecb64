/*
 * Emits pressed() for left presses and leaves other buttons to QLabel.
 */
#include "app/mainwindow/PressableLabel.h"

#include <QMouseEvent>

namespace vorpa {

void PressableLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // An accepted press does not propagate to the parent widget.
        event->accept();
        Q_EMIT pressed();
        return;
    }
    QLabel::mousePressEvent(event);
}

}  // namespace vorpa
