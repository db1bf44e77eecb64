/*
 * Declares the shell's test slots, each building its own main window, shell and idle board.
 */
#pragma once

#include <QObject>

class ShellTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void trayMenuHoldsTheEntries();
    void trayIconOnlyWhereThereIsATray();
    void historyEntryOpensOneHistoryWindow();
    void showMainBringsTheWindowBack();
    void ctrlHOpensTheHistoryAndLeavesTheMainWindowAlone();
    void boardEntryAndCtrlBOpenOneBoard();
    void statsEntryAndCtrlTOpenOneStatisticsWindow();
    /* Once quit has run, showing the history, board or main window must open nothing. */
    void quitClosesEveryWindow();
    void closingTheMainWindowClosesTheHistory();
    void closingTheMainWindowClosesTheBoard();
};
