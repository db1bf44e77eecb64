/*
 * Qt Test runs these private slots in the order declared. A slot ending in _data runs before its
 * namesake and fills a table, and the namesake then runs once for each row, so the two names must
 * stay matched.
 */
#pragma once

// Declared apart from the bodies: moc cannot read the control names those use.

#include <QObject>

class OperationsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void comboSelectionIsBounded_data();
    void comboSelectionIsBounded();
    void insertComboItem();
    void comboItemTextAndClear();
    void tableRowsAndCells();
    void projectRowsFillBoth_data();
    void projectRowsFillBoth();
    void projectRowsOfAnotherWidthChangeNothing();
    void lastTableRowWith();
    void statusParts();
    void editTextRoundTrip_data();
    void editTextRoundTrip();
    void editTextAfterUserEdit();
    void editTextOfOtherControls();
    void exactEditTextOfTypedText_data();
    void exactEditTextOfTypedText();
    void showMessageBox();
    void copyToClipboard();
    void processPendingEventsDispatches();
    void workAfterFirstPaintWaitsForThePaint();
};
