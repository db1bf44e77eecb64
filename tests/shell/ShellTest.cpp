// The shell around the real main window: the tray menu's entries (the menu object itself where
// the offscreen desktop has no tray), Ctrl+H and Ctrl+B, and the end of the program.

#include "tests/shell/ShellTest.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/mainwindow/QtMainWindow.h"
#include "app/shell/DesktopShell.h"
#include "tests/support/IdleBoard.h"

using namespace vorpa;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct Desktop {
    QTemporaryDir folder;
    std::unique_ptr<QtMainWindow> main = std::make_unique<QtMainWindow>();
    std::unique_ptr<DesktopShell> shell = std::make_unique<DesktopShell>(
        *main,
        HistoryWindowOptions{folder.filePath(QStringLiteral("history.db")).toStdString(), {}});

    vorpa::testing::IdleBoard board;

    Desktop() {
        main->show();
        shell->setBoardMaker(
            [this] { return std::make_unique<BoardWindow>(board, main->projectModel()); });
    }
    ~Desktop() { shell.reset(); }  // the board window before its board

    QAction* entry(const char* name) { return shell->trayMenu().findChild<QAction*>(q(name)); }
    bool historyShown() {
        return shell->historyWindow() != nullptr && shell->historyWindow()->isVisible();
    }
    bool boardShown() {
        return shell->boardWindow() != nullptr && shell->boardWindow()->isVisible();
    }
    bool statsShown() {
        return shell->statsWindow() != nullptr && shell->statsWindow()->isVisible();
    }
};

// Every widget of the window with its name, place and size.
QStringList widgetsOf(const QWidget& window) {
    QStringList widgets;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        widgets.append(widget->objectName() + QLatin1Char(' ') +
                       QString::fromLatin1(widget->metaObject()->className()) +
                       QStringLiteral(" %1,%2 %3x%4")
                           .arg(widget->x())
                           .arg(widget->y())
                           .arg(widget->width())
                           .arg(widget->height()));
    }
    return widgets;
}

// The controls of a main window shown on its own, as widgetsOf lists them; empty when it could
// not be shown.
QStringList plainWindowControls() {
    QtMainWindow plain;
    plain.show();
    if (!QTest::qWaitForWindowExposed(&plain)) {
        return {};
    }
    return widgetsOf(plain);
}

}  // namespace

void ShellTest::trayMenuHoldsTheEntries() {
    Desktop desktop;
    QStringList entries;
    for (const QAction* action : desktop.shell->trayMenu().actions()) {
        entries.append(action->isSeparator()
                           ? QStringLiteral("-")
                           : action->objectName() + QLatin1Char(' ') + action->text());
    }
    QCOMPARE(entries, QStringList({q("菜单项_显示主窗口 显示主窗口"), q("菜单项_号码面板 号码面板"),
                                   q("菜单项_历史记录 历史记录"), q("菜单项_统计 统计"),
                                   QStringLiteral("-"), q("菜单项_退出 退出")}));
    QCOMPARE(desktop.shell->trayMenu().objectName(), q("菜单_托盘"));
}

void ShellTest::trayIconOnlyWhereThereIsATray() {
    Desktop desktop;
    desktop.shell->showTrayIcon();
    QCOMPARE(desktop.shell->trayIcon() != nullptr, QSystemTrayIcon::isSystemTrayAvailable());
    if (QSystemTrayIcon* tray = desktop.shell->trayIcon()) {
        QCOMPARE(tray->contextMenu(), &desktop.shell->trayMenu());
        QVERIFY(!tray->icon().isNull());
    }
}

void ShellTest::historyEntryOpensOneHistoryWindow() {
    Desktop desktop;
    QVERIFY(desktop.shell->historyWindow() == nullptr);
    desktop.entry("菜单项_历史记录")->trigger();
    QVERIFY(desktop.historyShown());
    HistoryWindow* first = desktop.shell->historyWindow();
    QCOMPARE(first->windowTitle(), q("历史记录 - Vorpa 短信接码"));
    QVERIFY(first->isWindow());
    first->close();
    QVERIFY(!desktop.historyShown());
    desktop.entry("菜单项_历史记录")->trigger();
    QVERIFY(desktop.historyShown());
    QCOMPARE(desktop.shell->historyWindow(), first);
    QVERIFY(desktop.main->isVisible());
}

void ShellTest::showMainBringsTheWindowBack() {
    Desktop desktop;
    desktop.main->showMinimized();
    QTRY_VERIFY(desktop.main->isMinimized());
    desktop.entry("菜单项_显示主窗口")->trigger();
    QTRY_VERIFY(!desktop.main->isMinimized());
    QVERIFY(desktop.main->isVisible());
    desktop.main->hide();
    desktop.shell->show(ShellRequest::ShowMain);
    QVERIFY(desktop.main->isVisible());
}

// Ctrl+H reaches the history from any control of the main window; the window gains no
// control, and the key types nothing.
void ShellTest::ctrlHOpensTheHistoryAndLeavesTheMainWindowAlone() {
    const QStringList before = plainWindowControls();
    QVERIFY(!before.isEmpty());
    Desktop desktop;
    QVERIFY(QTest::qWaitForWindowExposed(desktop.main.get()));
    QCOMPARE(widgetsOf(*desktop.main), before);
    desktop.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(desktop.main.get()));
    auto* user = desktop.main->findChild<QLineEdit*>(q("编辑框_用户名"));
    QVERIFY(user != nullptr);
    user->setFocus();
    QTest::keyClicks(user, QStringLiteral("vorpa"));
    QTest::keyClick(user, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(desktop.historyShown());
    QCOMPARE(user->text(), QStringLiteral("vorpa"));
    QVERIFY(desktop.main->isOpen());
    QCOMPARE(desktop.main->findChildren<QShortcut*>(q("快捷键_历史记录")).size(), 1);
}

// The board opens from the menu and from Ctrl+B in the main window: one window, shown again
// after closing, and the main window gains no control.
void ShellTest::boardEntryAndCtrlBOpenOneBoard() {
    const QStringList before = plainWindowControls();
    QVERIFY(!before.isEmpty());
    Desktop desktop;
    QVERIFY(QTest::qWaitForWindowExposed(desktop.main.get()));
    QCOMPARE(widgetsOf(*desktop.main), before);

    QVERIFY(desktop.shell->boardWindow() == nullptr);
    desktop.entry("菜单项_号码面板")->trigger();
    QVERIFY(desktop.boardShown());
    BoardWindow* first = desktop.shell->boardWindow();
    QCOMPARE(first->windowTitle(), q("号码面板 - Vorpa 短信接码"));
    QCOMPARE(first->objectName(), q("窗口_号码面板"));
    QVERIFY(first->isWindow());
    QVERIFY(desktop.board.listener() != nullptr);  // the window hears the board
    first->close();
    QVERIFY(!desktop.boardShown());
    QVERIFY(desktop.board.closed());
    QVERIFY(desktop.main->isOpen());

    desktop.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(desktop.main.get()));
    auto* user = desktop.main->findChild<QLineEdit*>(q("编辑框_用户名"));
    user->setFocus();
    QTest::keyClicks(user, QStringLiteral("vorpa"));
    QTest::keyClick(user, Qt::Key_B, Qt::ControlModifier);
    QVERIFY(desktop.boardShown());
    QCOMPARE(desktop.shell->boardWindow(), first);
    QVERIFY(!desktop.board.closed());
    QCOMPARE(user->text(), QStringLiteral("vorpa"));
    QCOMPARE(desktop.main->findChildren<QShortcut*>(q("快捷键_号码面板")).size(), 1);
    desktop.shell->show(ShellRequest::ShowBoard);
    QCOMPARE(desktop.shell->boardWindow(), first);
}

// The statistics open from the menu and from Ctrl+T in the main window: one window, shown again
// after closing; the key types nothing and the main window gains no control.
void ShellTest::statsEntryAndCtrlTOpenOneStatisticsWindow() {
    const QStringList before = plainWindowControls();
    QVERIFY(!before.isEmpty());
    Desktop desktop;
    QVERIFY(QTest::qWaitForWindowExposed(desktop.main.get()));
    QVERIFY(desktop.shell->statsWindow() == nullptr);
    desktop.entry("菜单项_统计")->trigger();
    QVERIFY(desktop.statsShown());
    StatsWindow* first = desktop.shell->statsWindow();
    QCOMPARE(first->windowTitle(), q("统计 - Vorpa 短信接码"));
    QCOMPARE(first->objectName(), q("窗口_统计"));
    QVERIFY(first->isWindow());
    first->close();
    QVERIFY(!desktop.statsShown());

    desktop.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(desktop.main.get()));
    auto* user = desktop.main->findChild<QLineEdit*>(q("编辑框_用户名"));
    user->setFocus();
    QTest::keyClicks(user, QStringLiteral("vorpa"));
    QTest::keyClick(user, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(desktop.statsShown());
    QCOMPARE(desktop.shell->statsWindow(), first);
    QCOMPARE(user->text(), QStringLiteral("vorpa"));
    QCOMPARE(desktop.main->findChildren<QShortcut*>(q("快捷键_统计")).size(), 1);
    QCOMPARE(widgetsOf(*desktop.main), before);
    // Closing the main window closes it too.
    desktop.main->close();
    QVERIFY(!desktop.statsShown());
}

void ShellTest::quitClosesEveryWindow() {
    Desktop desktop;
    desktop.shell->showHistory();
    desktop.shell->showBoard();
    QVERIFY(desktop.historyShown());
    QVERIFY(desktop.boardShown());
    desktop.entry("菜单项_退出")->trigger();
    QVERIFY(!desktop.main->isOpen());
    QVERIFY(!desktop.main->isVisible());
    QVERIFY(!desktop.historyShown());
    QVERIFY(!desktop.boardShown());
    QVERIFY(desktop.board.closed());
    // Nothing opens any more while the program ends.
    desktop.shell->showHistory();
    desktop.shell->showBoard();
    desktop.shell->showMain();
    QVERIFY(!desktop.historyShown());
    QVERIFY(!desktop.boardShown());
    QVERIFY(!desktop.main->isVisible());
}

void ShellTest::closingTheMainWindowClosesTheHistory() {
    Desktop desktop;
    desktop.shell->showHistory();
    QVERIFY(desktop.historyShown());
    desktop.main->close();
    QVERIFY(!desktop.historyShown());
}

void ShellTest::closingTheMainWindowClosesTheBoard() {
    Desktop desktop;
    desktop.shell->showBoard();
    QVERIFY(desktop.boardShown());
    desktop.main->close();
    QVERIFY(!desktop.boardShown());
    // Closed as the user closes it: the board releases what waits, if the settings say so.
    QVERIFY(desktop.board.closed());
}

QTEST_MAIN(ShellTest)
