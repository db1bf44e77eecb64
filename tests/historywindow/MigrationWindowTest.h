/*
 * Qt Test runs each private slot as a test of history migrating behind an open window.
 */
#pragma once

#include <QObject>

class MigrationWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void theStatusBarFollowsAMigrationWhileTheWindowIsInUse();
    void aMigrationThatCannotFinishSaysSo();
};
