#pragma once

// Declared apart from the bodies: moc cannot read the control names those use.

#include <QObject>

class NumbersWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void rentPollReleaseAgainstTheSimulator();
    void closingDuringAWaitSendsNothingMore();
};
