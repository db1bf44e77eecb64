#pragma once

// Declared apart from the bodies, as the other window tests are.

#include <QObject>
#include <memory>

#include "tests/notice/FakeNotificationService.h"
#include "tests/notice/PrivateBus.h"

// The board window offscreen against vorpa-sim, with the program's own main window, state and
// board, and a notification service of the test's own on a private session bus.
class BoardWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void beforeLoginItSaysSoAndOffersNothing();
    void aTypedProjectIdChoosesItsProject();
    void codesArriveInTheirRows();
    void copyPutsTheCodeOnTheClipboard();
    void noticeIsSentOncePerArrival();
    void noNoticeWhenSwitchedOff();
    void balanceFollowsRentalsAndReleases();
    void rowActionsFromKeysAndButtons();
    void releaseEverythingEmptiesTheBoard();
    void rowsSayWhyTheServiceIsAwayAndGoOnWhenItIsBack();
    void closeReleasesTheWaitingNumbers();
    void closeKeepsThemWhenTheSettingIsOff();
    void programEndLetsTheReleasesOut();
    void mainWindowNumberIsNoBoardRow();

  private:
    std::unique_ptr<vorpa::testing::PrivateBus> bus_;
    std::unique_ptr<vorpa::testing::FakeNotificationService> service_;
};
