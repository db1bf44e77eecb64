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
    void quitClosesEveryWindow();
    void closingTheMainWindowClosesTheHistory();
};
