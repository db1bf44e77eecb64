// How long the UI thread's event loop stalls while a request waits 2 s for its reply: a
// repeating 10-ms timer records the largest gap between its ticks. Beside it the floor, the
// same timer in a bare Qt event loop with nothing to do, and for reference the same exchange run
// blocking, right in the click's handler. Then the time from closing the window during a
// 20-s reply to the end of the handler.
//
// Usage: exchange_bench [reply-delay-ms]   (default 2000; offscreen platform unless
// QT_QPA_PLATFORM says otherwise)

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/exchange/GapMeter.h"
#include "tests/support/RawScriptedServer.h"
#include "tests/support/WiredProgram.h"

namespace {

using namespace std::chrono_literals;
using vorpa::testing::RawScriptedServer;
using vorpa::testing::ScriptedReply;

using vorpa::bench::GapMeter;
using vorpa::bench::Gaps;

vorpa::AppSettings settingsFor(const RawScriptedServer& server) {
    vorpa::AppSettings settings{
        vorpa::ServiceEndpoint(server.baseUrl()), "exchange_bench_pz.ini", {}, 5000};
    settings.limits.exchangeTimeoutMs = 60'000;
    return settings;
}

QAbstractButton* button(vorpa::QtMainWindow& window, vorpa::ControlId id) {
    return window.findChild<QAbstractButton*>(QString::fromUtf8(vorpa::controlName(id)));
}

Gaps bareLoop(int ms) {
    GapMeter meter;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return meter.gaps();
}

// Clicks 获取号码 from the event loop, as a user would, and measures until the handler is done.
Gaps clickDuringSlowReply(int delayMs, bool throughWaiter) {
    RawScriptedServer server;
    server.script({ScriptedReply::ok("13800138000|x").after(std::chrono::milliseconds(delayMs))});
    vorpa::testing::WiredProgram program(settingsFor(server));
    if (!throughWaiter) {
        program.state.setExchangeWaiter(nullptr);
    }
    QEventLoop loop;
    Gaps gaps;
    GapMeter meter;  // ticking before the click, so a blocked handler shows as one long gap
    QTimer::singleShot(50, [&] {
        QTest::mouseClick(button(*program.window, vorpa::ControlId::按钮_获取号码), Qt::LeftButton);
        // The ticks that were due while the handler ran come in now.
        QCoreApplication::processEvents();
        gaps = meter.gaps();
        loop.quit();
    });
    loop.exec();
    return gaps;
}

double closeDuringLongReplyMs() {
    RawScriptedServer server;
    server.script({ScriptedReply::ok("vorpa|TOKEN").after(20s)});
    vorpa::testing::WiredProgram program(settingsFor(server));
    QElapsedTimer sinceClose;
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (server.requestCount() > 0 && program.window->isOpen()) {
            sinceClose.start();
            program.window->close();
        }
    });
    watcher.start();
    QTest::mouseClick(button(*program.window, vorpa::ControlId::按钮_登陆), Qt::LeftButton);
    return static_cast<double>(sinceClose.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int delayMs = argc > 1 ? std::max(100, std::atoi(argv[1])) : 2000;

    const Gaps floor = bareLoop(delayMs);
    const Gaps channel = clickDuringSlowReply(delayMs, true);
    const Gaps blocking = clickDuringSlowReply(delayMs, false);
    const double closeMs = closeDuringLongReplyMs();

    std::printf("reply delay:                         %d ms, timer every 10 ms\n", delayMs);
    std::printf("bare Qt loop, largest gap:           %8.1f ms (%d ticks)\n", floor.largestMs,
                floor.ticks);
    std::printf("request in flight, largest gap:      %8.1f ms (%d ticks)  (goal <= 20 ms)\n",
                channel.largestMs, channel.ticks);
    std::printf("ratio to the bare loop:              %8.2fx\n",
                channel.largestMs / std::max(0.001, floor.largestMs));
    std::printf("blocking in the handler, largest gap: %7.1f ms (%d ticks)\n", blocking.largestMs,
                blocking.ticks);
    std::printf("close during a 20-s reply -> handler done: %.1f ms (goal < 1000 ms)\n", closeMs);
    std::fflush(stdout);
    return 0;
}
