// The number commands in the real window against vorpa-sim: clicks run them, the polling's
// waits keep the window working, and closing the window ends a polling for good.

#include "tests/numbers/NumbersWindowTest.h"
#include "actions/AccountActions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

#include "account/Login.h"
#include "app/events/EventTable.h"
#include "app/mainwindow/QtMainWindow.h"
#include "sim/SimServer.h"
#include "state/AppState.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"
#include "util/Text.h"

using namespace vorpa;
using namespace std::chrono_literals;

namespace {

using vorpa::testing::gbk;
using vorpa::testing::testSettings;

// The program as main() puts it together, against a simulator of its own.
struct Session {
    explicit Session(std::chrono::milliseconds smsDelay) {
        sim::SimOptions options;
        options.smsDelay = smsDelay;
        options.log = [this](const std::string&) { ++requests; };
        server = std::make_unique<sim::SimServer>(std::move(options));
        server->start();
        state = std::make_unique<AppState>(testSettings(server->baseUrl(), {.pollWaitMs = 40}));
        window = std::make_unique<QtMainWindow>();
        window->setEventHandler([this](ControlId id, ControlEvent event) {
            dispatchEvent(*state, *window, id, event);
        });
        window->show();
    }

    void click(ControlId id) {
        auto* control = window->findChild<QWidget*>(QString::fromUtf8(controlName(id)));
        QVERIFY(control != nullptr);
        QTest::mouseClick(control, Qt::LeftButton);
    }

    std::atomic<int> requests{0};  // counted on the simulator's thread
    std::unique_ptr<sim::SimServer> server;
    std::unique_ptr<AppState> state;
    std::unique_ptr<QtMainWindow> window;
};

}  // namespace

void NumbersWindowTest::rentPollReleaseAgainstTheSimulator() {
    Session s(300ms);
    QVERIFY(s.server->port() > 0);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QVERIFY(login(*s.state, "vorpa", "vorpa123"));
    s.window->setEditText(ControlId::编辑框_项目ID, "1001");
    s.click(ControlId::选择框_自动复制手机号);
    s.click(ControlId::选择框_接第二条);  // keep the number, so that it can be released

    s.click(ControlId::按钮_获取号码);
    const std::string number = s.window->editText(ControlId::编辑框_手机号码);
    QCOMPARE(number.size(), std::size_t{11});
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(number));
    QCOMPARE(s.window->statusText(1), gbk("手机号已自动复制到剪贴板"));

    // The window keeps working while the polling waits: this timer's ticks get through while
    // the box still says that nothing has arrived.
    int ticksWhilePolling = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (s.window->editText(ControlId::编辑框_短信内容) == "not_receive") {
            ++ticksWhilePolling;
        }
    });
    ticker.start(10);
    s.click(ControlId::按钮_获取短信);  // returns once the polling has ended
    ticker.stop();

    QVERIFY(ticksWhilePolling > 0);
    const std::string sms = s.window->editText(ControlId::编辑框_短信内容);
    QVERIFY2(text::find(sms, gbk("【腾讯科技】验证码")) != -1, localToUtf8(sms).c_str());

    s.click(ControlId::按钮_释放指定号码);
    QCOMPARE(s.window->statusText(1), gbk("当前号码已成功释放"));
    QCOMPARE(s.window->editText(ControlId::编辑框_手机号码), std::string());
    QVERIFY(s.server->heldNumbers("vorpa").empty());
}

void NumbersWindowTest::closingDuringAWaitSendsNothingMore() {
    Session s(1h);  // the SMS never comes during the test
    QVERIFY(s.server->port() > 0);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QVERIFY(login(*s.state, "vorpa", "vorpa123"));
    s.window->setEditText(ControlId::编辑框_项目ID, "1001");
    s.click(ControlId::按钮_获取号码);

    // Close as soon as the polling has made its second request and waits again. The simulator
    // counts a request before it answers, so the count is complete once a reply is in.
    int requestsAtClose = -1;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (requestsAtClose < 0 && s.requests >= 4) {  // login, rental, two code requests
            requestsAtClose = s.requests;
            s.window->close();
        }
    });
    closer.start(5);
    s.click(ControlId::按钮_获取短信);  // returns once the polling has ended
    closer.stop();

    QCOMPARE(requestsAtClose, 4);
    QCOMPARE(int(s.requests), 4);
    QVERIFY(!s.window->isOpen());
}

QTEST_MAIN(NumbersWindowTest)
