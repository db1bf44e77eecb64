#pragma once

// Helpers shared by the window tests: finding controls by name, recording control events, GBK
// literals.

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

#include "app/mainwindow/QtMainWindow.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa::window_test {

using vorpa::testing::gbk;

inline QString qName(ControlId id) {
    return QString::fromUtf8(controlName(id));
}

// The control's widget, found the way a tool would: by its objectName.
template <typename Widget = QWidget>
Widget* find(const QWidget& window, ControlId id) {
    return window.findChild<Widget*>(qName(id));
}

inline QString eventText(ControlId id, ControlEvent event) {
    const char* kind = event == ControlEvent::Clicked        ? "clicked"
                       : event == ControlEvent::ItemSelected ? "item selected"
                                                             : "pressed";
    return qName(id) + QLatin1Char(' ') + QLatin1String(kind);
}

// A new main window, shown and active (so it has the keyboard focus); null when it never became
// active.
inline std::unique_ptr<QtMainWindow> showActiveWindow() {
    auto window = std::make_unique<QtMainWindow>();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) {
        return nullptr;
    }
    return window;
}

// Types the text into the widget one character at a time, as key presses that carry the text.
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    }
}

// Turns the mouse wheel over the widget (its centre unless `at` is given) by `notches` notches,
// positive away from the user (up), delivered as the window system delivers it: a spontaneous
// event, so the application's focus rules for the wheel apply.
inline void turnWheel(QWidget* widget, int notches, QPoint at = {-1, -1}) {
    if (at == QPoint(-1, -1)) {
        at = widget->rect().center();
    }
    QWheelEvent wheel(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(),
                      QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(widget, &wheel);
}

// Every control event the window raises, as "name kind" lines.
struct EventLog {
    explicit EventLog(QtMainWindow& window) {
        window.setEventHandler(
            [this](ControlId id, ControlEvent event) { events.append(eventText(id, event)); });
    }
    QStringList events;
};

}  // namespace vorpa::window_test
