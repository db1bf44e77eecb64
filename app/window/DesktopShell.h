#pragma once

// The desktop around the main window: a tray icon with its menu (显示主窗口, 历史记录, 退出)
// where the desktop has a tray, Ctrl+H in the main window, the history window, and what a
// second start of the client asks for. The main window itself is left exactly as it is: the
// shortcut is a QShortcut on it, no control.
//
// A further window joins by a ShellRequest, a menu entry in trayMenuEntries() and a
// shortcut in the shortcut table of the .cpp.

#include <QObject>
#include <QPointer>
#include <memory>

#include "app/window/HistoryWindow.h"
#include "app/window/ShellRequest.h"

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace vorpa {

class DesktopShell : public QObject {
    Q_OBJECT

  public:
    // `mainWindow` outlives the shell. Closing it closes the shell's windows too, so that the
    // program ends as it always has.
    DesktopShell(QWidget& mainWindow, HistoryWindowOptions history);
    ~DesktopShell() override;

    void show(ShellRequest request);
    void showMain();
    void showHistory();
    // Closes every window, the main window last: the program ends as when the user closes it.
    void quit();

    // Shows the tray icon, where the desktop has a tray. Separate from the constructor: the
    // icon is looked up in the desktop's themes, which can wait for the first paint.
    void showTrayIcon();

    // This client recorded into the history: an open history window shows it at once.
    void historyRecorded();

    // The tray icon's menu (there even where no tray shows it).
    QMenu& trayMenu() { return *menu_; }
    // Null where the desktop has no tray.
    QSystemTrayIcon* trayIcon() { return tray_; }
    // Null until first shown.
    HistoryWindow* historyWindow() { return history_.data(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createMenu();

    QWidget& main_;
    HistoryWindowOptions historyOptions_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* tray_ = nullptr;
    QPointer<HistoryWindow> history_;
    bool closing_ = false;
};

}  // namespace vorpa
