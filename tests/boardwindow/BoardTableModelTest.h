#pragma once

#include <QObject>

// The board window's table model over rows the test sets, on a clock the test moves.
class BoardTableModelTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void elapsedText_data();
    void elapsedText();
    void waitingRowCountsAndTicks();
    void timeStopsWhenTheRowStopsWaiting();
    void arrivedRowStandsOut();
    void reasonAndRefusalAreShown();
    void resetKeepsTheTimesOfTheRowsThatStay();
    void hostileTextShowsAsWritten_data();
    void hostileTextShowsAsWritten();
    void aProjectWithoutTitleShowsItsId();
};
