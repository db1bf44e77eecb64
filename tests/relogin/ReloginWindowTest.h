/*
 * Qt Test runs each private slot below as one test of login renewal in the windows.
 */
#pragma once

#include <QObject>

class ReloginWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void mainWindowPollingGoesOnAfterALapse();
    void mainWindowSaysWhenRenewingStops();
    void boardNumbersGoOnAfterOneLogin();
    void boardSaysWhenRenewingStops();
    void mainWindowAndBoardLapsingTogetherLogInOnce();
};
