#pragma once

// The desktop around the main window: a tray icon with its menu (显示主窗口, 号码面板, 历史记录,
// 统计, 退出) where the desktop has a tray, Ctrl+B, Ctrl+H and Ctrl+T in the main window, the
// number board, the history window and the statistics window, and what a second start of the client
// asks for. The main window itself is left exactly as it is: the shortcut is a QShortcut on it, no
// control.
//
// A further window joins by a ShellRequest, an entry in the menu table (kMenuEntries) and one
// in the shortcut table (kShortcuts) of the .cpp.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "app/boardwindow/BoardWindow.h"
#include "app/historywindow/HistoryWindow.h"
#include "app/shell/BoardFigures.h"
#include "app/shell/ShellRequest.h"
#include "app/statswindow/StatsWindow.h"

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
    void showBoard();
    void showStats();

    // How the number board is made, on its first showing; it belongs to the shell from then
    // on. Without it the board is not offered.
    void setBoardMaker(std::function<std::unique_ptr<BoardWindow>()> make);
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
    BoardWindow* boardWindow() { return board_.data(); }
    StatsWindow* statsWindow() { return stats_.data(); }
    // What feeds the board window the projects' recent figures.
    BoardFigures& boardFigures() { return *figures_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createMenu();

    QWidget& main_;
    HistoryWindowOptions historyOptions_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* tray_ = nullptr;
    QPointer<HistoryWindow> history_;
    std::function<std::unique_ptr<BoardWindow>()> makeBoard_;
    QPointer<BoardWindow> board_;
    BoardFigures* figures_ = nullptr;
    QPointer<StatsWindow> stats_;
    bool closing_ = false;
};

}  // namespace vorpa
