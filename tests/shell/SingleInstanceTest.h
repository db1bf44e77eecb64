/*
 * Qt Test runs these private slots in declaration order, initTestCase() first, and takes the rows
 * for laterStartsHandOverAndEnd() from the slot with the _data suffix.
 */
#pragma once

#include <QObject>

class SingleInstanceTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase();
    void firstStartTakesTheName();
    void laterStartsHandOverAndEnd_data();
    void laterStartsHandOverAndEnd();
    void requestsBeforeTheHandlerWait();
    void withoutABusEachRunsAlone();
    void aHolderThatDoesNotAnswerIsLeftAlone();
    void theNameIsFreeAgainOnceTheFirstEnds();
    void theRealClientHoldsTheNameAndAnswers();
};
