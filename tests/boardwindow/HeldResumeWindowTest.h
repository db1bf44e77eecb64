#pragma once

// Declared apart from the bodies, as the other window tests are.

#include <QObject>

// Numbers an earlier run left held, as the desktop client offers and resumes them: the real
// main window, state, board and board window offscreen against vorpa-sim, two runs one after
// the other on one history file.
class HeldResumeWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void resumedNumbersGetTheirCodes();
    void releaseAllEndsTheOfferedNumbers();
    void aRunningProgramsNumbersAreNotOffered();
    void theMainWindowsNumberComesBackWithItsTriesLeft();
    void aLoginDuringAMigrationIsOfferedForWhenItEnds();
};
