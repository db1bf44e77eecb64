#pragma once

// Declared apart from the bodies, as the other window tests are.

#include <QObject>

// The board window's 自动换号 switch against vorpa-sim, with pz.ini's caps.
class AutoReplaceWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void silentNumbersAreReplacedUntilTheCodeArrives();
    void theRentalCapOfPzIniStopsItAndSaysSo();
    void aSpendCapThatIsNoAmountRentsNothing();
    void switchingItOffStopsTheReplacing();
    void autoCopyPutsEachCodeOnTheClipboardAndIsKept();
};
