// Desktop notices for an arrived SMS: the real window rents a number from vorpa-sim, polls,
// and the notification service on the test's private bus sees what the user would.

#include "tests/notice/SmsNoticeWindowTest.h"
#include "actions/AccountActions.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "account/Login.h"
#include "app/widgets/DesktopNotifier.h"
#include "app/widgets/LocalText.h"
#include "numbers/SmsArrival.h"
#include "sim/SimServer.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "tests/support/WiredProgram.h"
#include "util/Encoding.h"
#include "util/SettingsSnapshot.h"
#include "util/SettingsTable.h"

using namespace vorpa;
using namespace std::chrono_literals;
using vorpa::testing::FakeNotificationService;

namespace {

using vorpa::testing::gbk;
using vorpa::testing::testSettings;

const QString kService = QStringLiteral("org.freedesktop.Notifications");

// Every message Qt prints while a test runs; a missing service must not make the program talk.
QStringList& printedMessages() {
    static QStringList messages;
    return messages;
}

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    printedMessages().append(message);
}

// vorpa-sim with a short SMS delay, and the program against it with short polling waits.
struct Session {
    explicit Session(bool announce = true, long long pollWaitMs = 30,
                     std::chrono::milliseconds smsDelay = 150ms) {
        sim::SimOptions options;
        options.smsDelay = smsDelay;
        server = std::make_unique<sim::SimServer>(std::move(options));
        server->start();
        AppSettings settings = testSettings(server->baseUrl(), {.pollWaitMs = pollWaitMs});
        settings.announceSms = announce;
        program = std::make_unique<vorpa::testing::WiredProgram>(std::move(settings));
    }

    QtMainWindow& window() { return *program->window; }

    void click(ControlId id) {
        auto* control = window().findChild<QWidget*>(QString::fromUtf8(controlName(id)));
        QVERIFY(control != nullptr);
        QTest::mouseClick(control, Qt::LeftButton);
    }

    // Logs in and rents a number of project 1001; false when that failed.
    bool rent() {
        if (server->port() <= 0 || !login(program->state, "vorpa", "vorpa123")) {
            return false;
        }
        window().setEditText(ControlId::编辑框_项目ID, "1001");
        click(ControlId::按钮_获取号码);
        return !program->state.currentNumber().empty();
    }

    // Logs in, rents a number of project 1001 and polls until its SMS has come; returns the
    // status texts seen from just before the click to the end, each once, in order.
    QStringList rentAndPoll() {
        QStringList statuses;
        if (!rent()) {
            return statuses;
        }
        const auto look = [&] {
            const QString status = fromLocal(window().statusText(1));
            if (statuses.isEmpty() || statuses.last() != status) {
                statuses.append(status);
            }
        };
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, look);
        look();  // what the status bar showed before
        ticker.start(2);
        click(ControlId::按钮_获取短信);  // returns once the polling has ended
        ticker.stop();
        look();
        return statuses;
    }

    QString sms() { return fromLocal(window().editText(ControlId::编辑框_短信内容)); }

    std::unique_ptr<sim::SimServer> server;
    std::unique_ptr<vorpa::testing::WiredProgram> program;
};

// Waits until everything the program sent to `destination` before this call has been handled:
// one bus connection's messages to one peer arrive in order, and replies come back in order.
bool handledBy(const QString& destination, const QString& interface, const QString& method) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        destination,
        interface == kService ? QStringLiteral("/org/freedesktop/Notifications")
                              : QStringLiteral("/org/freedesktop/DBus"),
        interface, method);
    // The watcher's signal, not its state: replies are read on Qt's D-Bus thread and handed to
    // this thread in order, so once this one is delivered, every earlier one has been too.
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call));
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    return finished.wait(10000);
}

bool handledByTheService() {
    return handledBy(kService, kService, QStringLiteral("GetServerInformation"));
}

bool handledBy(const FakeNotificationService& service) {
    return handledBy(service.uniqueName(), kService, QStringLiteral("GetServerInformation"));
}

bool handledByTheBus() {
    return handledBy(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("org.freedesktop.DBus"),
                     QStringLiteral("GetId"));
}

// "【腾讯科技】验证码48291，…": the digits the simulator put after "验证码".
QString codeIn(const QString& sms) {
    return QRegularExpression(QString::fromUtf8("验证码(\\d+)")).match(sms).captured(1);
}

QStringList progressUpTo(qsizetype last) {
    QStringList texts;
    for (qsizetype i = 1; i <= last; ++i) {
        texts.append(QString::fromUtf8("等待短信 %1/37").arg(i));
    }
    return texts;
}

}  // namespace

void SmsNoticeWindowTest::initTestCase() {
    bus_ = std::make_unique<vorpa::testing::PrivateBus>();
    QVERIFY2(!bus_->address().isEmpty(), "dbus-daemon did not start");
    // Before anything opens the session bus: the program's notifier connects to this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void SmsNoticeWindowTest::init() {
    service_ = std::make_unique<FakeNotificationService>(bus_->address());
    QVERIFY(service_->registerService());
    printedMessages().clear();
}

void SmsNoticeWindowTest::cleanup() {
    service_.reset();
    qInstallMessageHandler(nullptr);
}

void SmsNoticeWindowTest::arrivedSmsGivesOneNoticeWithACopyAction() {
    Session s;
    const QStringList statuses = s.rentAndPoll();

    // The progress counted every try, and went when the SMS had come.
    QVERIFY2(statuses.size() >= 3, qPrintable(statuses.join(QLatin1Char('|'))));
    QCOMPARE(statuses.last(), QString());
    QCOMPARE(statuses.mid(1, statuses.size() - 2), progressUpTo(statuses.size() - 2));

    const QString sms = s.sms();
    const QString code = codeIn(sms);
    QVERIFY2(code.size() >= 4, qPrintable(sms));
    QVERIFY(handledByTheService());
    QCOMPARE(service_->notices.size(), 1);
    const FakeNotificationService::Notice notice = service_->notices.first();
    QCOMPARE(notice.summary, QString::fromUtf8("验证码已到"));
    QCOMPARE(notice.body, QString::fromUtf8("验证码：") + code + QLatin1Char('\n') + sms);
    QCOMPARE(notice.actions,
             (QStringList{QStringLiteral("default"), QString::fromUtf8("显示窗口"),
                          QStringLiteral("copy-code"), QString::fromUtf8("复制验证码")}));
    QCOMPARE(notice.appName, QGuiApplication::applicationDisplayName());
    QVERIFY(!notice.appIcon.isEmpty());
    QCOMPARE(notice.hints.value(QStringLiteral("desktop-entry")).toString(), notice.appIcon);

    // The user picks "复制验证码" in the notice.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    service_->invokeAction(notice.id, QStringLiteral("copy-code"));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), code);

    // Polling again after the number was released ends with a keyword: no second notice.
    s.click(ControlId::按钮_获取短信);
    QVERIFY(handledByTheService());
    QCOMPARE(service_->notices.size(), 1);
}

void SmsNoticeWindowTest::noticeComesWhileThePollingStillWaits() {
    // The SMS is there at the first request; the wait after each reply outlasts the test, so
    // what the user sees before the polling ends comes with the reply, not after the wait.
    Session s(true, 3'600'000, 0ms);
    QVERIFY(s.rent());
    QString statusAtNotice;
    QString smsAtNotice;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!service_->notices.isEmpty()) {
            statusAtNotice = fromLocal(s.window().statusText(1));
            smsAtNotice = s.sms();
            s.window().close();  // ends the wait, and with it the polling
        }
    });
    watcher.start(2);
    // Should the notice never come during the wait, the polling still ends, without one.
    QTimer::singleShot(20000, &s.window(), [&] { s.window().close(); });
    s.click(ControlId::按钮_获取短信);  // returns once the polling has ended
    watcher.stop();

    QCOMPARE(service_->notices.size(), 1);
    QVERIFY2(codeIn(smsAtNotice).size() >= 4, qPrintable(smsAtNotice));
    QCOMPARE(service_->notices.first().body,
             QString::fromUtf8("验证码：") + codeIn(smsAtNotice) + QLatin1Char('\n') + smsAtNotice);
    // Under an SMS already in the box, the status bar no longer says "等待短信 1/37".
    QCOMPARE(statusAtNotice, QString());
}

void SmsNoticeWindowTest::switchedOffInPzIniGivesNoNotice() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("pz.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(gbk("[提醒]\r\n通知=0\r\n")));
    file.close();

    Session s(
        SettingsSnapshot::read(QFile::encodeName(path).toStdString()).get(setting::kSmsNotice));
    s.rentAndPoll();

    QVERIFY2(!codeIn(s.sms()).isEmpty(), qPrintable(s.sms()));
    QVERIFY(handledByTheService());
    QCOMPARE(service_->notices.size(), 0);
}

void SmsNoticeWindowTest::noServiceOnTheBusEndsThePollingQuietly() {
    service_->unregisterService();
    qInstallMessageHandler(recordMessage);

    Session s;
    const QStringList statuses = s.rentAndPoll();

    QVERIFY2(!codeIn(s.sms()).isEmpty(), qPrintable(s.sms()));
    QCOMPARE(statuses.last(), QString());
    QVERIFY(handledByTheBus());
    QCOMPARE(service_->notices.size(), 0);
    QCOMPARE(printedMessages(), QStringList());
}

void SmsNoticeWindowTest::longSmsIsShortenedAndReadAsText() {
    // A service that reads markup gets the SMS escaped; one that does not gets it as it is.
    for (const bool markup : {true, false}) {
        service_->capabilities =
            markup ? QStringList{QStringLiteral("body-markup")} : QStringList{};
        DesktopNotifier notifier({});
        QVERIFY(handledByTheService());  // the notifier has its answer to GetCapabilities
        const QString sms =
            QStringLiteral("<b>Tom & Jerry</b>\r\n  code 4321 ") + QString(200, QLatin1Char('x'));
        notifier.notifySms(QStringLiteral("4321"), sms);
        QVERIFY(handledByTheService());

        const QString body = service_->notices.last().body;
        const QString plain = QStringLiteral("验证码：4321\n<b>Tom & Jerry</b> code 4321 ");
        const QString shown = markup ? plain.toHtmlEscaped() : plain;
        QVERIFY2(body.startsWith(shown), qPrintable(body));
        QVERIFY2(body.endsWith(QChar(0x2026)), qPrintable(body));
        QVERIFY(body.size() < shown.size() + 120);
    }
}

void SmsNoticeWindowTest::markupSupportIsAskedAgainWhenTheServiceChanges() {
    const QString sms =
        QStringLiteral("<a href=\"https://x.invalid\">4321</a> <img src=file:///etc>");
    const QString plain = DesktopNotifier::bodyText(QStringLiteral("4321"), sms);
    const QString escaped = plain.toHtmlEscaped();
    QVERIFY(plain != escaped);
    const auto sameName = [](const QString& name) {
        return std::make_unique<FakeNotificationService>(name);
    };
    // A service that shows plain text gets the SMS as it is.
    service_->capabilities = {};
    DesktopNotifier notifier({});
    QVERIFY(handledByTheService());
    const auto shownBy = [&](FakeNotificationService& service) {
        notifier.notifySms(QStringLiteral("4321"), sms);
        return handledBy(service) && !service.notices.isEmpty() ? service.notices.last().body
                                                                : QStringLiteral("(none)");
    };
    QCOMPARE(shownBy(*service_), plain);

    // Another program takes the name: one that reads markup, and has not said so yet.
    const auto markup = sameName(bus_->address());
    markup->capabilities = {QStringLiteral("body-markup")};
    markup->holdCapabilities = true;
    service_->unregisterService();
    QVERIFY(markup->registerService());
    QTRY_COMPARE(markup->capabilityQuestions, 1);
    QCOMPARE(shownBy(*markup), escaped);
    markup->answerCapabilities();
    QVERIFY(handledBy(*markup));
    QCOMPARE(shownBy(*markup), escaped);

    // Then one that shows plain text again: once it has answered, the SMS goes as it is.
    const auto plainAgain = sameName(bus_->address());
    plainAgain->capabilities = {};
    markup->unregisterService();
    QVERIFY(plainAgain->registerService());
    QTRY_COMPARE(plainAgain->capabilityQuestions, 1);
    QVERIFY(handledBy(*plainAgain));
    QCOMPARE(shownBy(*plainAgain), plain);

    // A late answer from a service that has given the name up counts for nothing.
    const auto slow = sameName(bus_->address());
    slow->capabilities = {};
    slow->holdCapabilities = true;
    plainAgain->unregisterService();
    QVERIFY(slow->registerService());
    QTRY_COMPARE(slow->capabilityQuestions, 1);
    const auto next = sameName(bus_->address());
    next->capabilities = {QStringLiteral("body-markup")};
    next->holdCapabilities = true;
    slow->unregisterService();
    QVERIFY(next->registerService());
    QTRY_COMPARE(next->capabilityQuestions, 1);
    slow->answerCapabilities();
    QVERIFY(handledBy(*slow));
    QCOMPARE(shownBy(*next), escaped);
    QCOMPARE(slow->notices.size(), 0);
}

void NoSessionBusWindowTest::pollingEndsQuietlyWithoutABus() {
    qInstallMessageHandler(recordMessage);
    {
        Session s;
        const QStringList statuses = s.rentAndPoll();
        QVERIFY2(!codeIn(s.sms()).isEmpty(), qPrintable(s.sms()));
        QCOMPARE(statuses.last(), QString());
    }
    qInstallMessageHandler(nullptr);
    QCOMPARE(printedMessages(), QStringList());
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (qEnvironmentVariable("VORPA_NOTICE_TEST") == QStringLiteral("no-bus")) {
        NoSessionBusWindowTest test;
        return QTest::qExec(&test, argc, argv);
    }
    SmsNoticeWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
