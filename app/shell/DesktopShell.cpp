#include "app/shell/DesktopShell.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <utility>

#include "app/widgets/BringForward.h"

using namespace Qt::Literals::StringLiterals;

namespace vorpa {
namespace {

struct MenuEntry {
    const char* name;     // the action's objectName
    const char* caption;  // what the menu shows
    ShellRequest request;
};

// The windows the tray menu opens, in menu order; 退出 follows them.
constexpr MenuEntry kMenuEntries[] = {
    {"菜单项_显示主窗口", "显示主窗口", ShellRequest::ShowMain},
    {"菜单项_号码面板", "号码面板", ShellRequest::ShowBoard},
    {"菜单项_历史记录", "历史记录", ShellRequest::ShowHistory},
    {"菜单项_统计", "统计", ShellRequest::ShowStats},
};

struct ShortcutEntry {
    const char* name;
    QKeyCombination keys;
    ShellRequest request;
};

// The main window's shortcuts to the other windows.
const ShortcutEntry kShortcuts[] = {
    {"快捷键_历史记录", QKeyCombination(Qt::CTRL, Qt::Key_H), ShellRequest::ShowHistory},
    {"快捷键_号码面板", QKeyCombination(Qt::CTRL, Qt::Key_B), ShellRequest::ShowBoard},
    {"快捷键_统计", QKeyCombination(Qt::CTRL, Qt::Key_T), ShellRequest::ShowStats},
};

// The tray's picture when the icon theme has none for the program (a build tree, or no SVG
// support): a blue rounded square with 码 on it.
QIcon drawnIcon() {
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1e, 0x6f, 0xd9));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, u"码"_s);
    painter.end();
    return QIcon(picture);
}

}  // namespace

DesktopShell::DesktopShell(QWidget& mainWindow, HistoryWindowOptions history)
    : main_(mainWindow), historyOptions_(std::move(history)) {
    figures_ = new BoardFigures(historyOptions_.path, historyOptions_.clock, this);
    createMenu();
    for (const ShortcutEntry& entry : kShortcuts) {
        auto* shortcut = new QShortcut(QKeySequence(entry.keys), &main_);
        shortcut->setObjectName(QString::fromUtf8(entry.name));
        shortcut->setContext(Qt::WindowShortcut);
        const ShellRequest request = entry.request;
        connect(shortcut, &QShortcut::activated, this, [this, request] { show(request); });
    }
    main_.installEventFilter(this);
}

DesktopShell::~DesktopShell() {
    main_.removeEventFilter(this);
    delete history_.data();
    delete stats_.data();
    delete board_.data();
}

void DesktopShell::createMenu() {
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(QStringLiteral("菜单_托盘"));
    for (const MenuEntry& entry : kMenuEntries) {
        QAction* action = menu_->addAction(QString::fromUtf8(entry.caption));
        action->setObjectName(QString::fromUtf8(entry.name));
        const ShellRequest request = entry.request;
        connect(action, &QAction::triggered, this, [this, request] { show(request); });
    }
    menu_->addSeparator();
    QAction* quitAction = menu_->addAction(u"退出"_s);
    quitAction->setObjectName(QStringLiteral("菜单项_退出"));
    connect(quitAction, &QAction::triggered, this, &DesktopShell::quit);
}

void DesktopShell::showTrayIcon() {
    if (tray_ != nullptr || closing_ || !QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) {
        icon = drawnIcon();
    }
    tray_ = new QSystemTrayIcon(icon, this);
    tray_->setObjectName(QStringLiteral("托盘图标"));
    tray_->setToolTip(u"Vorpa 短信接码"_s);
    tray_->setContextMenu(menu_.get());
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) {
                    showMain();
                }
            });
    tray_->show();
}

void DesktopShell::show(ShellRequest request) {
    switch (request) {
        case ShellRequest::ShowMain:
            showMain();
            return;
        case ShellRequest::ShowHistory:
            showHistory();
            return;
        case ShellRequest::ShowBoard:
            showBoard();
            return;
        case ShellRequest::ShowStats:
            showStats();
            return;
    }
}

void DesktopShell::showMain() {
    if (!closing_) {
        bringForward(main_);
    }
}

void DesktopShell::showHistory() {
    if (closing_) {
        return;
    }
    if (history_.isNull()) {
        // A window of its own, not a child of the main window: each can be raised, minimised
        // and placed on its own.
        history_ = new HistoryWindow(historyOptions_);
        history_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    bringForward(*history_);
}

void DesktopShell::showStats() {
    if (closing_) {
        return;
    }
    if (stats_.isNull()) {
        // A window of its own beside the history window, on the same file.
        stats_ = new StatsWindow({.path = historyOptions_.path,
                                  .changeCheckMs = historyOptions_.changeCheckMs,
                                  .clock = historyOptions_.clock});
        stats_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    bringForward(*stats_);
}

void DesktopShell::setBoardMaker(std::function<std::unique_ptr<BoardWindow>()> make) {
    makeBoard_ = std::move(make);
}

void DesktopShell::showBoard() {
    if (closing_ || !makeBoard_) {
        return;
    }
    if (board_.isNull()) {
        // A window of its own, as the history window; closing it hides it (its rows stay for
        // the next showing), and it never ends the program.
        board_ = makeBoard_().release();
        if (board_.isNull()) {
            return;
        }
        board_->setAttribute(Qt::WA_QuitOnClose, false);
        figures_->attach(board_.data());
    }
    bringForward(*board_);
}

void DesktopShell::historyRecorded() {
    if (!history_.isNull()) {
        history_->recorded();
    }
    if (!stats_.isNull()) {
        stats_->recorded();
    }
    figures_->recorded();
}

void DesktopShell::quit() {
    main_.close();
}

bool DesktopShell::eventFilter(QObject* watched, QEvent* event) {
    // The main window closing ends the program: the other windows go with it.
    if (watched == &main_ && event->type() == QEvent::Close && !closing_) {
        closing_ = true;
        if (!history_.isNull()) {
            history_->close();
        }
        if (!board_.isNull()) {
            board_->close();
        }
        if (!stats_.isNull()) {
            stats_->close();
        }
        if (tray_ != nullptr) {
            tray_->hide();
        }
        menu_->close();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vorpa
