// The real window while a request is in flight: it keeps living, holds the user's input until
// the reply is handled, and closing it ends the exchange at once. Wired as main() wires it.

#include "tests/exchange/ExchangeWindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/MessageBoxCloser.h"
#include "tests/support/RawScriptedServer.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "tests/support/WiredProgram.h"
#include "util/Encoding.h"

using namespace vorpa;
using namespace vorpa::testing;
using namespace std::chrono_literals;
using enum vorpa::ControlId;

namespace {

using vorpa::testing::gbk;
using vorpa::testing::testSettings;

constexpr auto kSlowReply = 300ms;

AppSettings settingsFor(const std::string& baseUrl, long exchangeTimeoutMs = 10'000) {
    AppSettings settings =
        testSettings(baseUrl, {.settingsFilePath = "exchange_window_test_pz.ini"});
    settings.limits.connectTimeoutMs = 5'000;
    settings.limits.exchangeTimeoutMs = exchangeTimeoutMs;
    return settings;
}

QAbstractButton* button(QtMainWindow& window, ControlId id) {
    return window.findChild<QAbstractButton*>(QString::fromUtf8(controlName(id)));
}

QString statusMessage(QtMainWindow& window) {
    return QString::fromUtf8(localToUtf8(window.statusText(1)));
}

// Runs `step` every few milliseconds while the program works, from its event loop (the nested
// loop of an exchange included), until it returns true.
class WhileWaiting {
  public:
    explicit WhileWaiting(std::function<bool()> step) : step_(std::move(step)) {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (step_()) {
                timer_.stop();
            }
        });
        timer_.start();
    }

  private:
    std::function<bool()> step_;
    QTimer timer_;
};

std::vector<std::string> actionsReceived(const RawScriptedServer& server) {
    std::vector<std::string> actions;
    for (const auto& request : server.requests()) {
        actions.push_back(formFields(request.body()).front().second);
    }
    return actions;
}

}  // namespace

void ExchangeWindowTest::windowLivesDuringTheExchange() {
    RawScriptedServer server;
    server.script({ScriptedReply::ok("13800138000|x").after(kSlowReply)});
    WiredProgram program(settingsFor(server.baseUrl()));

    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    bool busyCursorSeen = false;
    bool paintedMeanwhile = false;
    WhileWaiting probe([&] {
        if (server.requestCount() == 0) {
            return false;
        }
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busyCursorSeen = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        // Painting happens in the nested loop: a repaint asked for now is done now.
        program.window->repaint();
        paintedMeanwhile = true;
        return true;
    });

    QTest::mouseClick(button(*program.window, 按钮_获取号码), Qt::LeftButton);
    const int ticksAfter = ticks;

    QVERIFY(ticksAfter > 0);  // the timer fired while the click's handler waited
    QVERIFY(busyCursorSeen);
    QVERIFY(paintedMeanwhile);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(program.window->editText(编辑框_手机号码), std::string("13800138000"));
}

void ExchangeWindowTest::clickDuringTheExchangeRunsAfterTheReplyOnce() {
    RawScriptedServer server;
    server.script({ScriptedReply::ok("13800138000|x").after(kSlowReply), ScriptedReply::ok("1")});
    WiredProgram program(settingsFor(server.baseUrl()));

    std::size_t requestsRightAfterTheClick = 0;
    WhileWaiting user([&] {
        if (server.requestCount() == 0) {
            return false;
        }
        QTest::mouseClick(button(*program.window, 按钮_释放指定号码), Qt::LeftButton);
        requestsRightAfterTheClick = server.requestCount();
        return true;
    });

    QTest::mouseClick(button(*program.window, 按钮_获取号码), Qt::LeftButton);

    // Held while the first request waited: it did not run nested.
    QCOMPARE(requestsRightAfterTheClick, std::size_t{1});
    QCOMPARE(program.window->editText(编辑框_手机号码), std::string("13800138000"));
    // Delivered once the program is back in its event loop, after the reply was handled: the
    // release names the number that reply brought.
    QTRY_COMPARE(server.requestCount(), std::size_t{2});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(server.requestCount(), std::size_t{2});
    QCOMPARE(actionsReceived(server), (std::vector<std::string>{"getMobilenum", "cancelSMSRecv"}));
    const auto fields = formFields(server.requests()[1].body());
    QCOMPARE(fields[1].second, std::string("13800138000"));
    QCOMPARE(statusMessage(*program.window), QString::fromUtf8("当前号码已成功释放"));
}

void ExchangeWindowTest::closingDuringALongReplyEndsAtOnce() {
    RawScriptedServer server;
    server.script({ScriptedReply::ok("vorpa|TOKEN").after(20s)});
    MessageBoxCloser boxes;
    auto program = std::make_unique<WiredProgram>(settingsFor(server.baseUrl(), 60'000));
    program->window->setEditText(编辑框_用户名, "vorpa");

    // The program's own loop, ended when its window closes, as in main().
    QEventLoop programLoop;
    QObject::connect(program->window.get(), &QObject::destroyed, &programLoop, &QEventLoop::quit);
    WhileWaiting user([&] {
        if (server.requestCount() == 0) {
            return false;
        }
        program->window->close();
        return true;
    });
    program->window->setEditText(编辑框_密码, "pw");  // an empty one is not sent
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(button(*program->window, 按钮_登陆), Qt::LeftButton);
        // The handler has returned: the window is gone, the loop ends.
        program->window.reset();
    });
    programLoop.exec();

    // Over before the 20-s reply was due, and nothing more was asked for: no project list
    // after the cut login, no message box on a closed window.
    QCOMPARE(server.answeredCount(), std::size_t{0});
    QCOMPARE(server.requestCount(), std::size_t{1});
    QVERIFY(boxes.texts().isEmpty());
    QVERIFY(program->state.login().token.empty());
}

void ExchangeWindowTest::fiveActionsShareOneConnection() {
    RawScriptedServer server;
    server.script({ScriptedReply::ok("1")});
    WiredProgram program(settingsFor(server.baseUrl()));

    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(button(*program.window, 按钮_释放全部号码), Qt::LeftButton);
    }
    QCOMPARE(server.requestCount(), std::size_t{5});
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(statusMessage(*program.window), QString::fromUtf8("已成功释放所有号码"));
}

void ExchangeWindowTest::connectionClosedByTheServerIsReplaced() {
    RawScriptedServer server;
    ScriptedReply thenClose = ScriptedReply::ok("1");
    thenClose.kind = ScriptedReply::Kind::SendAndDrop;
    server.script({thenClose, ScriptedReply::ok("1")});
    WiredProgram program(settingsFor(server.baseUrl()));

    QTest::mouseClick(button(*program.window, 按钮_释放全部号码), Qt::LeftButton);
    program.window->setStatusText(1, "");
    QTest::mouseClick(button(*program.window, 按钮_释放全部号码), Qt::LeftButton);

    QCOMPARE(server.requestCount(), std::size_t{2});
    QCOMPARE(server.connectionCount(), 2);
    QCOMPARE(statusMessage(*program.window), QString::fromUtf8("已成功释放所有号码"));
}

namespace {

enum class Breakage { Refused, Silent, CutInHead, CutInBody, ServerError, RedirectAway };

}  // namespace

void ExchangeWindowTest::failedExchangeSaysWhyInTheStatusBar_data() {
    QTest::addColumn<int>("breakage");
    QTest::addColumn<QString>("reason");  // "@" stands for the server's host:port
    QTest::newRow("refused") << int(Breakage::Refused)
                             << QStringLiteral("无法连接服务 @（连接被拒绝）");
    QTest::newRow("silent") << int(Breakage::Silent) << QStringLiteral("服务 @ 无应答（等待超时）");
    QTest::newRow("cut in head") << int(Breakage::CutInHead)
                                 << QStringLiteral("服务 @ 的回复中途断开");
    QTest::newRow("cut in body") << int(Breakage::CutInBody)
                                 << QStringLiteral("服务 @ 的回复中途断开");
    QTest::newRow("server error") << int(Breakage::ServerError)
                                  << QStringLiteral("服务 @ 出错（HTTP 500）");
    QTest::newRow("redirect away")
        << int(Breakage::RedirectAway)
        << QStringLiteral("服务 @ 要求转到其他地址 http://127.0.0.2:%1，已拒绝");
}

void ExchangeWindowTest::failedExchangeSaysWhyInTheStatusBar() {
    QFETCH(int, breakage);
    QFETCH(QString, reason);
    RawScriptedServer server;
    RawScriptedServer elsewhere("127.0.0.2");
    RefusingPort closed;
    std::string baseUrl = server.baseUrl();
    int port = server.port();
    switch (static_cast<Breakage>(breakage)) {
        case Breakage::Refused:
            baseUrl = closed.baseUrl();
            port = closed.port();
            break;
        case Breakage::Silent:
            server.script({ScriptedReply::never()});
            break;
        case Breakage::CutInHead: {
            ScriptedReply cut = ScriptedReply::raw("HTTP/1.1 200 OK\r\nContent-Le");
            cut.kind = ScriptedReply::Kind::SendAndDrop;
            server.script({cut});
            break;
        }
        case Breakage::CutInBody:
            server.script({ScriptedReply::droppedMidBody("xxxxxxxxxx", 3)});
            break;
        case Breakage::ServerError:
            server.script({ScriptedReply::status(500, "1")});
            break;
        case Breakage::RedirectAway:
            server.script({ScriptedReply::redirect(elsewhere.baseUrl() + "/do.aspx", 307)});
            reason = reason.arg(elsewhere.port());
            break;
    }
    reason.replace(QLatin1Char('@'), QStringLiteral("127.0.0.1:%1").arg(port));
    WiredProgram program(settingsFor(baseUrl, 300));

    QTest::mouseClick(button(*program.window, 按钮_释放全部号码), Qt::LeftButton);

    // The action's own message first, then why the request failed. A 500 answer with "1"
    // still counts as released: the action reads the body, as it always has.
    const QString own = static_cast<Breakage>(breakage) == Breakage::ServerError
                            ? QString::fromUtf8("已成功释放所有号码")
                            : QString::fromUtf8("无需释放,当前已无号码可释放");
    QCOMPARE(statusMessage(*program.window), own + QString::fromUtf8("；") + reason);
    QCOMPARE(elsewhere.requestCount(), std::size_t{0});
}

void ExchangeWindowTest::failedLoginSaysWhyAfterItsMessageBox() {
    RefusingPort closed;
    WiredProgram program(settingsFor(closed.baseUrl()));
    program.window->setStatusText(1, gbk("上一个消息"));
    MessageBoxCloser boxes;

    program.window->setEditText(编辑框_密码, "pw");  // an empty one is not sent
    QTest::mouseClick(button(*program.window, 按钮_登陆), Qt::LeftButton);

    QCOMPARE(boxes.texts(), QStringList{QString::fromUtf8("登陆失败")});
    QCOMPARE(statusMessage(*program.window),
             QStringLiteral("无法连接服务 127.0.0.1:%1（连接被拒绝）").arg(closed.port()));
}

QTEST_MAIN(ExchangeWindowTest)
