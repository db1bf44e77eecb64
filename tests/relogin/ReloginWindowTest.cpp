// The real main window and number board, offscreen, against a scripted service whose token
// lapses: the login typed in this run is renewed once and the polling goes on; a second
// "not_login" in a row stops with a message; lapses met together lead to one login.

#include "tests/relogin/ReloginWindowTest.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "actions/LoginRenewal.h"
#include "seam/WindowRules.h"
#include "tests/support/LapsingService.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "tests/support/WiredBoard.h"
#include "util/Encoding.h"

using namespace vorpa;
using namespace vorpa::testing;

namespace {

constexpr const char* kMainNumber = "13900009999";
constexpr int kTimeoutMs = 20000;

// A text of the window (GBK) as the user reads it.
QString shown(const std::string& local) {
    return QString::fromStdString(localToUtf8(local));
}

struct Setup {
    Setup() {
        AppSettings settings = testSettings(
            service.service.baseUrl(),
            {.settingsFilePath =
                 QFile::encodeName(folder.filePath(QStringLiteral("pz.ini"))).toStdString(),
             .pollWaitMs = 30});
        settings.announceSms = false;
        wired = std::make_unique<WiredBoard>(std::move(settings));
    }

    bool logIn() { return wired->logIn(LapsingService::kAccount, LapsingService::kPassword); }

    MainWindow& window() { return *wired->program.window; }

    // A click on 自动获取短信 for kMainNumber; returns when the polling has ended.
    void pollMainNumber() {
        wired->program.state.setCurrentNumber(kMainNumber);
        auto* poll = wired->program.window->findChild<QAbstractButton*>(
            QString::fromUtf8(controlName(ControlId::按钮_获取短信)));
        QTest::mouseClick(poll, Qt::LeftButton);
    }

    bool allIn(RowState state) const {
        const auto& rows = wired->rows();
        return !rows.empty() &&
               std::all_of(rows.begin(), rows.end(), [state](auto& r) { return r.state == state; });
    }

    QString boardMessage() const { return wired->control<QLabel>("标签_消息")->text(); }

    QTemporaryDir folder;
    LapsingService service;
    std::unique_ptr<WiredBoard> wired;
};

}  // namespace

void ReloginWindowTest::mainWindowPollingGoesOnAfterALapse() {
    Setup s;
    QVERIFY(s.logIn());
    s.service.lapseTokens(1);
    s.pollMainNumber();
    QCOMPARE(s.window().editText(ControlId::编辑框_短信内容),
             gbk(LapsingService::smsFor(kMainNumber)));
    QCOMPARE(s.window().statusText(window_rules::kMessagePart), std::string());
    QCOMPARE(s.service.count("loginIn"), std::size_t{2});
}

void ReloginWindowTest::mainWindowSaysWhenRenewingStops() {
    Setup s;
    QVERIFY(s.logIn());
    s.service.lapseTokens(-1);
    s.pollMainNumber();
    QCOMPARE(QString::fromStdString(s.window().editText(ControlId::编辑框_短信内容)),
             QStringLiteral("not_login"));
    QCOMPARE(shown(s.window().statusText(window_rules::kMessagePart)),
             QString::fromUtf8(renewalStopMessage(RenewalStop::NotLoginAgain).data()));
    QCOMPARE(s.service.count("loginIn"), std::size_t{2});
}

void ReloginWindowTest::boardNumbersGoOnAfterOneLogin() {
    Setup s;
    QVERIFY(s.logIn());
    s.service.pollsBeforeSms = 2;
    QVERIFY(s.wired->board->rent({"1001", "", ""}, 2));
    QTRY_VERIFY(!s.wired->board->renting());
    s.service.lapseTokens(1);
    QTRY_VERIFY_WITH_TIMEOUT(s.allIn(RowState::Arrived), kTimeoutMs);
    for (const BoardRow& row : s.wired->rows()) {
        QCOMPARE(row.sms, gbk(LapsingService::smsFor(row.number)));
    }
    QCOMPARE(s.service.count("loginIn"), std::size_t{2});
}

void ReloginWindowTest::boardSaysWhenRenewingStops() {
    Setup s;
    QVERIFY(s.logIn());
    s.service.pollsBeforeSms = 2;
    QVERIFY(s.wired->board->rent({"1001", "", ""}, 2));
    QTRY_VERIFY(!s.wired->board->renting());
    s.service.lapseTokens(-1);
    QTRY_VERIFY_WITH_TIMEOUT(s.allIn(RowState::Refused), kTimeoutMs);
    QCOMPARE(s.boardMessage(),
             QString::fromUtf8(renewalStopMessage(RenewalStop::NotLoginAgain).data()));
    // Stopped: the second number's lapse was not renewed again.
    QCOMPARE(s.service.count("loginIn"), std::size_t{2});
}

// The board's request is in the service's hands (it takes its time) when the main window's
// request, sent with the same token, waits for its turn: the board's meets the lapse first and
// starts the renewal, the main window's meets it while that login waits for the wire; one
// login renews it for both.
void ReloginWindowTest::mainWindowAndBoardLapsingTogetherLogInOnce() {
    Setup s;
    QVERIFY(s.logIn());
    s.service.pollsBeforeSms = 3;
    QVERIFY(s.wired->board->rent({"1001", "", ""}, 1));
    QTRY_VERIFY(!s.wired->board->renting());
    s.service.holdCodeReplies(std::chrono::milliseconds(150));
    QTRY_VERIFY(s.service.codeRequestsInHand() > 0);  // the board's, with the token to lapse
    s.service.lapseTokens(1);
    s.pollMainNumber();
    QCOMPARE(s.window().editText(ControlId::编辑框_短信内容),
             gbk(LapsingService::smsFor(kMainNumber)));
    QTRY_VERIFY_WITH_TIMEOUT(s.allIn(RowState::Arrived), kTimeoutMs);
    QCOMPARE(s.service.count("loginIn"), std::size_t{2});
}

QTEST_MAIN(ReloginWindowTest)
