#pragma once

// Declared apart from the bodies: moc cannot read the control names those use.

#include <QObject>

class ProjectsWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void loginListsProjectsAndDefaultSurvivesRestart();
    void idBoxAndSavedDefaultFollowOnlyChoices();
};
