/*
 * Declares the board figures' test slots; each builds its own history, so none depends on
 * another's records.
 */
#pragma once

#include <QObject>

class BoardFiguresTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void chooserShowsTheFiguresOfTheAccountsLastThirtyDays();
    void aMarkedProjectIsNoticedOnceARun();
    void aWaitingRowShowsTheUsualWait();
    void anotherServicesRentalsUnderTheSameAccountDoNotCount();
    void aNewRecordIsReadIn();
};
