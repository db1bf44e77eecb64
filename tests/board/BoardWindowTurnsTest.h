/*
 * Declares a test object whose private slot Qt Test runs by itself.
 */
#pragma once

#include <QObject>

class BoardWindowTurnsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void boardPollsWhileTheRealWindowPolls();
};
