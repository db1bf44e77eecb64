#pragma once

// Declared apart from the bodies: moc cannot read the control names those use.

#include <QObject>

class SessionWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void wholeSessionAgainstTheSimulator();
    void passwordGbkCannotHoldIsNotSent();
};
