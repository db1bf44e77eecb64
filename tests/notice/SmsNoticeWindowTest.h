#pragma once

// Declared apart from the bodies: moc cannot read the control names those use.

#include <QObject>
#include <memory>

#include "tests/notice/FakeNotificationService.h"
#include "tests/notice/PrivateBus.h"

// The real window offscreen against vorpa-sim, with a notification service of the test's own
// on a private session bus.
class SmsNoticeWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void arrivedSmsGivesOneNoticeWithACopyAction();
    void noticeComesWhileThePollingStillWaits();
    void switchedOffInPzIniGivesNoNotice();
    void noServiceOnTheBusEndsThePollingQuietly();
    void longSmsIsShortenedAndReadAsText();
    void markupSupportIsAskedAgainWhenTheServiceChanges();

  private:
    std::unique_ptr<vorpa::testing::PrivateBus> bus_;
    std::unique_ptr<vorpa::testing::FakeNotificationService> service_;
};

// The same window with no session bus at all (run as a test of its own, with the bus address
// pointing nowhere).
class NoSessionBusWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void pollingEndsQuietlyWithoutABus();
};
