/*
 * Declares a Qt Test case: the test runner finds the private slots through the meta-object and
 * runs them in the order they are declared here.
 */
#pragma once

// Declared apart from the bodies: moc cannot read the control names those use.

#include <QObject>

class LayoutTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A slot whose name ends in _data is not a test: it fills the rows for the slot named without
    // that ending.
    void windowProperties();
    void startUpState();
    void geometryOfEveryControl_data();
    void geometryOfEveryControl();
    void labelsAndColours();
    void clippedAndHiddenParts();
    void controlsUseTheLayoutFont();
    void noCaptionIsClipped();
    void captionsShowWholeInTheWindow();
    void captionsShrinkOnlyWhereTheyDoNotFit();
    void fitCaption_data();
    void fitCaption();
    void labelsBlendIntoTheirGroupBox();
    void editBoxes();
    void passwordEchoesStars();
    void smsBoxTakesEnterAndWraps();
    void chooserProperties();
    void projectTable();
    void statusBarParts();
    void onlyInputControlsTakeFocus();
    void tabCycle_data();
    void tabCycle();
    void escapeClosesFromEveryControl_data();
    void escapeClosesFromEveryControl();
    void enterDoesNothing();
};
