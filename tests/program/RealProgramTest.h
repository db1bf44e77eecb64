#pragma once

// Declared apart from the bodies: moc cannot read the control names those use.

#include <QObject>

// vorpa-sms as built, on an X server of the test's own, typed into and clicked with xdotool.
class RealProgramTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void codeHookRunsForEachArrivingCode_data();
    void codeHookRunsForEachArrivingCode();
};
