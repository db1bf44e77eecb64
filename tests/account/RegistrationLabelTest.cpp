#include "tests/account/RegistrationLabelTest.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <memory>
#include <string>

#include "app/events/EventTable.h"
#include "app/mainwindow/QtMainWindow.h"
#include "service/CookieStore.h"
#include "service/ServiceClient.h"
#include "sim/SimServer.h"
#include "state/AppState.h"
#include "tests/support/TestSettings.h"

using namespace vorpa;

namespace {

using vorpa::testing::testSettings;

// "file" is listed so that a file URL handed over by mistake would be recorded and fail the test
// that expects none.
const QString kSchemes[] = {QStringLiteral("http"), QStringLiteral("https"),
                            QStringLiteral("file")};

// A shown main window whose events run the program's operations on `state`.
std::unique_ptr<QtMainWindow> wiredWindow(AppState& state) {
    auto window = std::make_unique<QtMainWindow>();
    QtMainWindow* raw = window.get();
    // The handler keeps a reference to the state and a plain pointer to the window. The pointer
    // stays valid after the return, since moving the unique_ptr does not move the window itself.
    window->setEventHandler(
        [&state, raw](ControlId id, ControlEvent event) { dispatchEvent(state, *raw, id, event); });
    window->show();
    return window;
}

std::unique_ptr<AppState> stateFor(const std::string& baseUrl) {
    AppSettings settings = testSettings(baseUrl);
    return std::make_unique<AppState>(std::move(settings));
}

void pressRegisterLabel(QtMainWindow& window) {
    // A failed QVERIFY returns from this helper only; the calling test goes on to its own checks,
    // though it is already marked as failed.
    auto* label = window.findChild<QLabel*>(QString::fromUtf8(controlName(ControlId::标签3)));
    QVERIFY(label != nullptr);
    // Relative to the label's own top-left corner. Press and release share the point, so both land
    // on the label.
    const QPoint inside(24, 14);
    QTest::mousePress(label, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(label, Qt::LeftButton, {}, inside);
}

}  // namespace

// Qt Test runs this before every test function and every data row. The same browser_ object serves
// them all, so URLs left from the previous row must be cleared.
void RegistrationLabelTest::init() {
    browser_.urls.clear();
    for (const QString& scheme : kSchemes) {
        // The slot is looked up by its name at run time, so renaming open() would still compile
        // but no URL would be recorded.
        QDesktopServices::setUrlHandler(scheme, &browser_, "open");
    }
}

// Also called directly by the test without a browser; the second run after that test finds nothing
// left to remove, which does no harm.
void RegistrationLabelTest::cleanup() {
    for (const QString& scheme : kSchemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

// The https base ends in a slash and the http one does not, yet both expect a single slash before
// the page name. The file row expects an empty list: nothing may be handed to the desktop.
void RegistrationLabelTest::pressOpensRegistrationPage_data() {
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8080")
                          << QList<QUrl>{QUrl(QStringLiteral(
                                 "http://127.0.0.1:8080/reg.html?refer_uid=qemvo7"))};
    QTest::newRow("https") << QStringLiteral("https://sms.example.com/")
                           << QList<QUrl>{QUrl(QStringLiteral(
                                  "https://sms.example.com/reg.html?refer_uid=qemvo7"))};
    QTest::newRow("file") << QStringLiteral("file:///tmp") << QList<QUrl>{};
}

void RegistrationLabelTest::pressOpensRegistrationPage() {
    QFETCH(QString, baseUrl);
    QFETCH(QList<QUrl>, opened);
    auto state = stateFor(baseUrl.toStdString());
    auto window = wiredWindow(*state);

    pressRegisterLabel(*window);

    QCOMPARE(browser_.urls, opened);
}

void RegistrationLabelTest::openedPageIsTheSimulatorsSignUpPage() {
    sim::SimServer server;
    // The server must be running before its base URL is put into the settings.
    QVERIFY(server.start() > 0);
    auto state = stateFor(server.baseUrl());
    auto window = wiredWindow(*state);

    pressRegisterLabel(*window);

    // Guards the urls[0] below, since QCOMPARE leaves the test on a mismatch.
    QCOMPARE(browser_.urls.size(), 1);
    // What the browser would then load: the sign-up page crediting the program's referrer.
    CookieStore cookies;
    // Uses its own cookie store, so the page has to load without anything from the program's
    // session.
    ServiceClient browserFetch(cookies);
    QVERIFY(browserFetch.open("GET", browser_.urls[0].toString().toStdString()));
    QVERIFY(browserFetch.send(""));
    QCOMPARE(browserFetch.statusCode(), 200L);
    QVERIFY(browserFetch.responseText().find("qemvo7") != std::string::npos);
}

void RegistrationLabelTest::withoutBrowserShowsTheAddress() {
    // The offscreen desktop has nothing to open web pages with.
    cleanup();
    // A known earlier text, so finding the URL below proves that the press replaced it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto state = stateFor("http://127.0.0.1:8080");
    auto window = wiredWindow(*state);

    pressRegisterLabel(*window);

    const QString url = QStringLiteral("http://127.0.0.1:8080/reg.html?refer_uid=qemvo7");
    QCOMPARE(QGuiApplication::clipboard()->text(), url);
    auto* bar = window->findChild<QStatusBar*>(QString::fromUtf8(controlName(ControlId::状态条1)));
    QVERIFY(bar != nullptr);
    const QList<QLabel*> parts = bar->findChildren<QLabel*>();
    // Checked before parts[1] is read; the message belongs in the second part.
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[1]->text(), QString::fromUtf8("未能打开浏览器，已复制：") + url);
    // All of it is readable in the status bar.
    QVERIFY(parts[1]->fontMetrics().horizontalAdvance(parts[1]->text()) <=
            parts[1]->contentsRect().width());
    QVERIFY(browser_.urls.isEmpty());
}

QTEST_MAIN(RegistrationLabelTest)
