#pragma once

// Declared apart from the bodies: moc cannot read the control names those use.

#include <QObject>

class ExchangeWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void windowLivesDuringTheExchange();
    void clickDuringTheExchangeRunsAfterTheReplyOnce();
    void closingDuringALongReplyEndsAtOnce();
    void fiveActionsShareOneConnection();
    void connectionClosedByTheServerIsReplaced();
    void failedExchangeSaysWhyInTheStatusBar_data();
    void failedExchangeSaysWhyInTheStatusBar();
    void failedLoginSaysWhyAfterItsMessageBox();
};
