// The board beside the real main window, wired as main() wires it: the board's requests run
// from the window's event loop while a click on 自动获取短信 polls, one exchange on the wire at
// a time, and the main window's polling ends as it would alone.

#include "tests/board/BoardWindowTurnsTest.h"

#include <QAbstractButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "board/NumberBoard.h"
#include "board/ServiceBoardChannel.h"
#include "tests/board/CountingService.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "tests/support/WiredProgram.h"

using namespace vorpa;
using namespace vorpa::testing;

namespace {

// The board driven by one single-shot timer of the Qt event loop.
class QtTimerDriver : public BoardDriver {
  public:
    QtTimerDriver(const Clock& clock, std::function<void()> wake) : clock_(clock) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(wake));
    }
    void armTimer(std::optional<std::int64_t> at) override {
        if (!at) {
            timer_.stop();
            return;
        }
        timer_.start(static_cast<int>(std::max<std::int64_t>(0, *at - clock_.steadyMs())));
    }

  private:
    const Clock& clock_;
    QTimer timer_;
};

}  // namespace

void BoardWindowTurnsTest::boardPollsWhileTheRealWindowPolls() {
    CountingService service;
    AppSettings settings =
        testSettings(service.service.baseUrl(),
                     {.settingsFilePath = "board_turns_test_pz.ini", .pollWaitMs = 40});
    WiredProgram program(std::move(settings));
    program.state.acceptLogin({"vorpa", "T0KEN"});
    ServiceBoardChannel channel(program.state);
    std::unique_ptr<NumberBoard> board;
    QtTimerDriver driver(program.state.clock(), [&board] { board->wake(); });
    board = std::make_unique<NumberBoard>(program.state, channel, driver);

    QVERIFY(board->rent({"1001", "", ""}, 3));
    QTRY_VERIFY_WITH_TIMEOUT(!board->renting(), 10000);
    QCOMPARE(board->waitingCount(), std::size_t{3});

    program.state.setCurrentNumber(kMainNumber);
    auto* poll = program.window->findChild<QAbstractButton*>(
        QString::fromUtf8(controlName(ControlId::按钮_获取短信)));
    QTest::mouseClick(poll, Qt::LeftButton);  // returns when the polling has ended

    QCOMPARE(program.window->editText(ControlId::编辑框_短信内容), gbk(kMainSms));
    QCOMPARE(service.count("main-poll"), std::size_t{4});
    QVERIFY(service.count("getVcodeAndReleaseMobile") > 0);  // the board asked meanwhile
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(board->rows().begin(), board->rows().end(),
                    [](const BoardRow& row) { return row.state == RowState::Arrived; }),
        20000);
    QCOMPARE(service.mostAtOnce(), 1);
    board.reset();
}

QTEST_MAIN(BoardWindowTurnsTest)
