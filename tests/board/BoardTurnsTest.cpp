// The board and the main window on one channel: the board's requests go out from the event
// loop while a main-window handler waits (its code polling's pause, a slow exchange, a message
// box), never beside another exchange, and the handler goes on as it would without the board.
// Real threads and a loopback service; the window is the in-memory one with the window's
// waiter over a test event loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "account/AccountOperations.h"
#include "actions/AccountActions.h"
#include "actions/NumberActions.h"
#include "board/NumberBoard.h"
#include "board/ServiceBoardChannel.h"
#include "numbers/CodePolling.h"
#include "numbers/NumberRental.h"
#include "protocol/AccountReply.h"
#include "protocol/CodeReply.h"
#include "protocol/RentalReply.h"
#include "tests/board/CountingService.h"
#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/LoopWaiter.h"
#include "tests/support/RawScriptedServer.h"
#include "tests/support/TestText.h"

namespace vorpa::testing {
namespace {

using namespace std::chrono_literals;

constexpr long long kPollMs = 40;

class BoardTurnsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state->setExchangeWaiter(&window);
        board = std::make_unique<NumberBoard>(*state, channel, driver);
    }
    void TearDown() override {
        board.reset();
        window.waiter().turns().end();
        state->setExchangeWaiter(nullptr);
    }

    void rentOnBoard(int count) {
        ASSERT_TRUE(board->rent({"1001", "", ""}, count));
        ASSERT_TRUE(loop.runUntil([&] { return !board->renting(); }, 10s));
        ASSERT_EQ(board->waitingCount(), static_cast<std::size_t>(count));
    }
    bool allArrived() const {
        return std::all_of(board->rows().begin(), board->rows().end(),
                           [](const BoardRow& r) { return r.state == RowState::Arrived; });
    }
    std::size_t boardPolls() const { return service.count("getVcodeAndReleaseMobile"); }

    TaskLoop loop;
    CountingService service;
    std::unique_ptr<AppState> state = loggedInState(service.service.baseUrl(), kPollMs);
    TurnTakingWindow window{loop};
    ServiceBoardChannel channel{*state};
    LoopBoardDriver driver{loop, state->clock(), [this] { board->wake(); }};
    std::unique_ptr<NumberBoard> board;
};

TEST_F(BoardTurnsTest, TheBoardPollsWhileTheMainWindowPolls) {
    rentOnBoard(3);
    state->setCurrentNumber(kMainNumber);

    pollVerificationCode(*state, window);

    // The main window's polling as without the board: four requests, three pauses after the
    // first three, the SMS in its box.
    EXPECT_EQ(service.count("main-poll"), 4u);
    EXPECT_EQ(window.waits, std::vector<long long>(4, kPollMs));
    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), gbk(kMainSms));
    EXPECT_GT(boardPolls(), 0u);  // the board asked meanwhile

    ASSERT_TRUE(loop.runUntil([&] { return allArrived(); }, 20s));
    EXPECT_EQ(service.mostAtOnce(), 1);
    EXPECT_EQ(board->rows()[2].code, "8003");
}

TEST_F(BoardTurnsTest, BoardRequestsDueDuringASlowMainExchangeGoAfterIt) {
    service.recvingHold = 300ms;
    service.boardPollsBeforeSms = 1000;
    rentOnBoard(3);
    ASSERT_TRUE(loop.runUntil([&] { return boardPolls() >= 3; }, 10s));

    showReceivingList(*state, window);

    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), "no_data");
    EXPECT_EQ(window.statusText(1), gbk("没有数据"));
    // The board's timers ran during the slow exchange; their requests waited their turn.
    EXPECT_GE(window.waiter().mostQueuedWhileWaiting, 1u);
    const std::size_t before = boardPolls();
    ASSERT_TRUE(loop.runUntil([&] { return boardPolls() >= before + 3; }, 10s));
    EXPECT_EQ(service.mostAtOnce(), 1);
}

TEST_F(BoardTurnsTest, AMainRequestWaitsForTheBoardRequestOnTheWire) {
    service.boardPollHold = 200ms;
    service.boardPollsBeforeSms = 1000;
    rentOnBoard(1);
    ASSERT_TRUE(loop.runUntil([&] { return window.waiter().turns().busy(); }, 10s));

    showReceivingList(*state, window);  // clicked while the board's request is out

    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), "no_data");
    EXPECT_EQ(window.statusText(1), gbk("没有数据"));
    EXPECT_EQ(service.mostAtOnce(), 1);
    // It went right after the board's request it waited for (the board may go on after it).
    const auto actions = service.actions();
    const auto main = std::find(actions.begin(), actions.end(), "getRecvingInfo");
    ASSERT_NE(main, actions.end());
    ASSERT_NE(main, actions.begin());
    EXPECT_EQ(*(main - 1), "getVcodeAndReleaseMobile");
}

TEST_F(BoardTurnsTest, TheBoardGoesOnWhileAMessageBoxIsOpen) {
    service.boardPollsBeforeSms = 1000;
    rentOnBoard(2);
    std::size_t atOpen = 0;
    bool opened = false;
    window.messageBoxOpen = [&] {
        if (!opened) {
            opened = true;
            atOpen = boardPolls();
        }
        return boardPolls() < atOpen + 4;  // the user reads while the board polls on
    };

    showBalance(*state, window);

    EXPECT_EQ(window.messages, std::vector<std::string>{gbk("当前余额为:88.00元")});
    EXPECT_GE(boardPolls(), atOpen + 4);
    // The handler's next request goes as ever.
    state->setCurrentNumber(kMainNumber);
    EXPECT_EQ(requestCode(*state, AfterCode::Release, ""), "not_receive");
    EXPECT_EQ(service.mostAtOnce(), 1);
}

TEST_F(BoardTurnsTest, EndingTheTurnsReportsTheBoardRequestsAsUnanswered) {
    service.boardPollsBeforeSms = 1000;
    rentOnBoard(1);
    ASSERT_TRUE(loop.runUntil([&] { return window.waiter().turns().busy(); }, 10s));
    window.waiter().turns().end();
    EXPECT_EQ(board->rows()[0].state, RowState::Waiting);
    EXPECT_TRUE(board->idle());
}

}  // namespace
}  // namespace vorpa::testing
