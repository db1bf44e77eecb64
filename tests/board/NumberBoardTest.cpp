// The number board's logic against a scripted channel and a fake clock: the schedule, renting,
// every action's request, what the rows and the history say.

#include "board/NumberBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>

#include "board/BoardSettings.h"
#include "board/BoardTexts.h"
#include "tests/board/BoardTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestText.h"
#include "util/IniFile.h"
#include "util/SettingsSnapshot.h"

namespace vorpa::testing {
namespace {

const std::string kRentBody = body::getMobilenum("1001", body::kUid, body::kToken);
// The number the first rental of a test gets (rentedReply(1)).
constexpr std::string_view kFirst = "13800000001";
const std::string kSmsUtf8 = "【示例】您的验证码是 482913，5分钟内有效";

class NumberBoardTest : public ::testing::Test {
  protected:
    void SetUp() override { makeBoard({}); }

    void makeBoard(BoardSettings settings) {
        board.reset();
        board = std::make_unique<NumberBoard>(*state, channel, driver, settings);
        board->setListener(&listener);
    }

    // Rents `count` numbers, answering each request with the next number.
    void rentNumbers(int count) {
        ASSERT_TRUE(board->rent(project, count));
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(channel.waiting());
            ASSERT_EQ(channel.lastBody(), kRentBody);
            channel.answer(rentedReply(++rented));
        }
        ASSERT_FALSE(board->renting());
    }

    // Moves the clock to the next request the board asked to be woken for.
    void toNextRequest() {
        ASSERT_FALSE(channel.waiting());
        ASSERT_TRUE(driver.armed.has_value()) << "the board asks for nothing";
        driver.advanceTo(*board, *driver.armed);
        ASSERT_TRUE(channel.waiting());
    }

    const BoardRow& rowAt(std::size_t index) const { return board->rows().at(index); }
    RowId idAt(std::size_t index) const { return rowAt(index).id; }

    std::size_t sentWith(const std::string& prefix) const {
        return static_cast<std::size_t>(
            std::count_if(channel.sent.begin(), channel.sent.end(),
                          [&](const auto& sent) { return sent.body.starts_with(prefix); }));
    }

    RecordingHistory history;
    FakeDriver driver;
    std::unique_ptr<AppState> state = boardState(history, driver.clock);
    ScriptedChannel channel{driver};
    CountingListener listener;
    BoardProject project{"1001", gbk("微信注册"), "0.50"};
    int rented = 0;
    std::unique_ptr<NumberBoard> board;
};

TEST_F(NumberBoardTest, PollsEachNumberEveryFiveSecondsInDueOrderWithoutABurst) {
    rentNumbers(3);
    ASSERT_EQ(driver.armed, kBoardPollMs);  // the first request 5 s after renting

    std::vector<ScriptedChannel::Sent> polls;
    for (int i = 0; i < 9; ++i) {
        toNextRequest();
        polls.push_back(channel.sent.back());
        channel.answer("not_receive");
    }
    // One after another in the order they fell due, a quarter second apart at least: 20
    // numbers would make at most 4 requests a second.
    const std::vector<std::int64_t> times = {5000,  5250,  5500,  10000, 10250,
                                             10500, 15000, 15250, 15500};
    for (std::size_t i = 0; i < polls.size(); ++i) {
        EXPECT_EQ(polls[i].body, pollBody(numberOf(static_cast<int>(i % 3) + 1))) << i;
        EXPECT_EQ(polls[i].atMs, times[i]) << i;
    }
    EXPECT_EQ(rowAt(0).requests, 3);
    EXPECT_EQ(rowStateText(rowAt(0)), gbk("等待短信 3/37"));
}

TEST_F(NumberBoardTest, NumbersRentedTogetherAreSpreadOutEvenWhenAllAreDueAtOnce) {
    rentNumbers(20);
    driver.advanceBy(*board, 60'000);  // the driver was late: all 20 are overdue
    std::vector<std::int64_t> starts;
    for (int i = 0; i < 20; ++i) {
        if (!channel.waiting()) {
            toNextRequest();
        }
        starts.push_back(channel.sent.back().atMs);
        channel.answer("not_receive");
    }
    for (std::size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], 250) << i;
    }
}

struct GiveUpCase {
    std::string name;
    bool releaseOnGiveUp;
};

class GiveUpTest : public NumberBoardTest, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GiveUpTest, ThirtySevenRequestsThenGivesUp) {
    makeBoard({.releaseOnGiveUp = GetParam().releaseOnGiveUp,
               .releaseOnClose = true,
               .giveUpAfterMs = {}});
    rentNumbers(1);
    std::int64_t last = 0;
    for (int i = 1; i <= 37; ++i) {
        toNextRequest();
        EXPECT_EQ(driver.now() - last, kBoardPollMs) << "request " << i;
        last = driver.now();
        EXPECT_EQ(rowAt(0).state, RowState::Waiting);
        channel.answer("not_receive");
    }
    EXPECT_EQ(sentWith("action=getVcodeAndReleaseMobile"), 37u);
    EXPECT_EQ(rowAt(0).requests, 37);
    if (!GetParam().releaseOnGiveUp) {
        EXPECT_FALSE(channel.waiting());
        EXPECT_EQ(rowAt(0).state, RowState::GaveUp);
        EXPECT_TRUE(rowAt(0).held);
        EXPECT_FALSE(driver.armed.has_value());
        EXPECT_TRUE(history.ofKind(HistoryKind::Release).empty());
        return;
    }
    ASSERT_TRUE(channel.waiting());
    EXPECT_EQ(channel.lastBody(), releaseBodyOf(numberOf(1)));
    channel.answer("1");
    EXPECT_EQ(rowAt(0).state, RowState::Released);
    EXPECT_FALSE(rowAt(0).held);
    ASSERT_EQ(history.ofKind(HistoryKind::Release).size(), 1u);
    EXPECT_EQ(history.ofKind(HistoryKind::Release)[0].outcome, kOutcomeOk);
    EXPECT_EQ(history.ofKind(HistoryKind::Release)[0].number, "13800000001");
}

// 放弃秒数 ends the round once its time has passed: 30 s at 5 s a request is the sixth request's
// answer, not the thirty-seventh's.
TEST_F(NumberBoardTest, GiveUpSecondsEndTheWaitEarlier) {
    makeBoard({.releaseOnGiveUp = false, .releaseOnClose = true, .giveUpAfterMs = 30'000});
    rentNumbers(1);
    for (int i = 1; i <= 5; ++i) {
        toNextRequest();
        channel.answer("not_receive");
        ASSERT_EQ(rowAt(0).state, RowState::Waiting) << "request " << i;
    }
    toNextRequest();
    EXPECT_EQ(driver.now(), 30'000);
    channel.answer("not_receive");
    EXPECT_EQ(rowAt(0).state, RowState::GaveUp);
    EXPECT_EQ(rowAt(0).requests, 6);
    EXPECT_EQ(sentWith("action=getVcodeAndReleaseMobile"), 6u);
    EXPECT_FALSE(driver.armed.has_value());
}

INSTANTIATE_TEST_SUITE_P(Settings, GiveUpTest,
                         ::testing::Values(GiveUpCase{"ReleasedAutomatically", true},
                                           GiveUpCase{"KeptWhenSwitchedOff", false}),
                         NameField{});

TEST_F(NumberBoardTest, RentingStopsAtTheFirstRefusalAndKeepsWhatItGot) {
    ASSERT_TRUE(board->rent(project, 5));
    channel.answer(rentedReply(1));
    channel.answer(rentedReply(2));
    channel.answer("max_count_disable");

    EXPECT_FALSE(channel.waiting());
    EXPECT_EQ(sentWith("action=getMobilenum"), 3u);
    ASSERT_EQ(board->rows().size(), 3u);
    EXPECT_EQ(rowAt(0).state, RowState::Waiting);
    EXPECT_EQ(rowAt(1).number, numberOf(2));
    EXPECT_EQ(rowAt(2).state, RowState::Refused);
    EXPECT_EQ(rowAt(2).number, "");
    EXPECT_EQ(rowStateText(rowAt(2)), gbk("已经达到了可以获取手机号的最大数量"));
    ASSERT_EQ(listener.rentals.size(), 1u);
    EXPECT_EQ(listener.rentals[0].asked, 5);
    EXPECT_EQ(listener.rentals[0].rented, 2);
    EXPECT_EQ(listener.rentals[0].refusal, "max_count_disable");
    EXPECT_FALSE(board->renting());

    const auto rentals = history.ofKind(HistoryKind::Rental);
    ASSERT_EQ(rentals.size(), 3u);
    EXPECT_EQ(rentals[0].number, numberOf(1));
    EXPECT_EQ(rentals[0].account, body::kUid);
    EXPECT_EQ(rentals[0].projectId, "1001");
    EXPECT_EQ(rentals[0].projectTitle, "微信注册");
    EXPECT_EQ(rentals[0].price, "0.50");
    EXPECT_EQ(rentals[0].outcome, kOutcomeOk);
    EXPECT_EQ(rentals[2].number, "");
    EXPECT_EQ(rentals[2].outcome, "max_count_disable");
}

TEST_F(NumberBoardTest, ARefusalWithoutAKeywordShowsTheReply) {
    ASSERT_TRUE(board->rent(project, 2));
    channel.answer("balance_not_enough");
    EXPECT_EQ(rowStateText(rowAt(0)), "balance_not_enough");
    EXPECT_EQ(history.ofKind(HistoryKind::Rental).at(0).outcome, kOutcomeRefused);
}

TEST_F(NumberBoardTest, ARentalWithoutAnswerIsNotAskedAgain) {
    ASSERT_TRUE(board->rent(project, 3));
    channel.fail();
    EXPECT_FALSE(channel.waiting());
    EXPECT_EQ(sentWith("action=getMobilenum"), 1u);
    ASSERT_EQ(board->rows().size(), 1u);
    EXPECT_EQ(rowAt(0).state, RowState::Refused);
    EXPECT_NE(rowReason(rowAt(0)).find("127.0.0.1:9"), std::string::npos);
    EXPECT_FALSE(listener.rentals.at(0).failure.empty());
    EXPECT_TRUE(history.events.empty());  // a failed exchange records no rental
}

TEST_F(NumberBoardTest, RentsBetweenOneAndTwentyAtATime) {
    EXPECT_FALSE(board->rent(project, 0));
    EXPECT_FALSE(board->rent(project, 21));
    EXPECT_FALSE(channel.waiting());
    EXPECT_TRUE(board->rent(project, 20));
    EXPECT_FALSE(board->rent(project, 1));  // one rental at a time
    EXPECT_EQ(channel.sent.size(), 1u);
}

// Every request the board makes, exactly as the service reads it.
struct BodyCase {
    std::string name;
    std::function<void(NumberBoard&, RowId)> act;
    std::string body;
};

void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class BoardBodyTest : public NumberBoardTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BoardBodyTest, SendsTheActionsFieldsInItsOrder) {
    rentNumbers(1);
    const std::size_t before = channel.sent.size();
    GetParam().act(*board, idAt(0));
    if (!channel.waiting()) {
        toNextRequest();
    }
    ASSERT_EQ(channel.sent.size(), before + 1);
    EXPECT_EQ(channel.lastBody(), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, BoardBodyTest,
    ::testing::Values(
        BodyCase{"Poll", [](NumberBoard&, RowId) {},
                 body::getVcodeAndReleaseMobile(kFirst, body::kUid, body::kToken)},
        BodyCase{"Release", [](NumberBoard& b, RowId id) { b.release(id); },
                 body::cancelSMSRecv(kFirst, body::kToken, body::kUid)},
        BodyCase{"Blacklist", [](NumberBoard& b, RowId id) { b.blacklist(id); },
                 body::addIgnoreList("1001", kFirst, body::kUid, body::kToken)},
        BodyCase{"KeepForAnotherProject",
                 [](NumberBoard& b, RowId id) {
                     b.keepFor(id, {"1002", "", ""});
                 },
                 body::getVcodeAndHoldMobilenum(kFirst, body::kUid, body::kToken, "1002")},
        BodyCase{"ReleaseAllOfTheBoard", [](NumberBoard& b, RowId) { b.releaseAll(); },
                 body::cancelSMSRecv(kFirst, body::kToken, body::kUid)},
        BodyCase{"ServicesReleaseAll", [](NumberBoard& b, RowId) { b.releaseEverything(); },
                 body::cancelSMSRecvAll(body::kToken, body::kUid)},
        BodyCase{"Balance", [](NumberBoard& b, RowId) { b.refreshBalance(); },
                 body::getUserInfo(body::kUid, body::kToken)}),
    NameField{});

TEST_F(NumberBoardTest, ANumberReleasedElsewhereShowsReleasedOnItsNextPoll) {
    rentNumbers(2);
    toNextRequest();
    channel.answer("not_found_moblie");
    EXPECT_EQ(rowAt(0).state, RowState::Released);
    EXPECT_FALSE(rowAt(0).held);
    EXPECT_EQ(rowReason(rowAt(0)), gbk("号码已在别处释放"));
    // Only the other number is asked from now on.
    for (int i = 0; i < 3; ++i) {
        toNextRequest();
        EXPECT_EQ(channel.lastBody(), pollBody(numberOf(2)));
        channel.answer("not_receive");
    }
}

TEST_F(NumberBoardTest, AnUnreachableServiceShowsInTheRowAndPollingGoesOnWhenItAnswers) {
    rentNumbers(1);
    toNextRequest();
    channel.fail();
    EXPECT_EQ(rowAt(0).state, RowState::Waiting);
    EXPECT_EQ(rowAt(0).requests, 0);  // the number has not been asked
    EXPECT_NE(rowReason(rowAt(0)).find("127.0.0.1:9"), std::string::npos);
    EXPECT_EQ(driver.armed, 2 * kBoardPollMs);

    toNextRequest();
    channel.fail(ExchangeFailure::Kind::TimedOut);
    toNextRequest();
    channel.answer("not_receive");
    EXPECT_EQ(rowReason(rowAt(0)), "");
    EXPECT_EQ(rowAt(0).requests, 1);
    toNextRequest();
    channel.answer(kSmsUtf8);
    EXPECT_EQ(rowAt(0).state, RowState::Arrived);
    EXPECT_EQ(rowAt(0).code, "482913");
    EXPECT_EQ(sentWith("action=getMobilenum"), 1u);  // nothing rented twice
}

TEST_F(NumberBoardTest, AnSmsIsAnnouncedOnceAtItsArrivalAndRecordedWithItsCode) {
    rentNumbers(2);
    toNextRequest();
    channel.answer("not_receive");
    toNextRequest();
    channel.answer(kSmsUtf8);

    EXPECT_EQ(listener.arrivals, std::vector<std::size_t>{1});
    EXPECT_EQ(rowAt(1).state, RowState::Arrived);
    EXPECT_EQ(rowAt(1).sms, gbk(kSmsUtf8));
    EXPECT_EQ(rowAt(1).code, "482913");
    EXPECT_FALSE(rowAt(1).held);  // the service released it with the code
    const auto sms = history.ofKind(HistoryKind::Sms);
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(sms[0].number, numberOf(2));
    EXPECT_EQ(sms[0].sms, kSmsUtf8);
    EXPECT_EQ(sms[0].code, "482913");
    EXPECT_EQ(sms[0].projectTitle, "微信注册");
    EXPECT_EQ(sms[0].timeMs, kWallStartMs + driver.now());
    EXPECT_EQ(sms[0].outcome, kOutcomeReleased);  // the service gave it back with the SMS
    EXPECT_EQ(sms[0].account, body::kUid);

    for (int i = 0; i < 3; ++i) {
        toNextRequest();
        EXPECT_EQ(channel.lastBody(), pollBody(numberOf(1)));
        channel.answer("not_receive");
    }
    EXPECT_EQ(listener.arrivals.size(), 1u);
}

TEST_F(NumberBoardTest, AKeptNumberGetsItsSecondSmsWhenAskedAgain) {
    rentNumbers(1);
    const BoardProject next{"1002", gbk("支付宝"), ""};
    ASSERT_TRUE(board->keepFor(idAt(0), next));
    toNextRequest();
    channel.answer(kSmsUtf8);

    EXPECT_EQ(rowAt(0).state, RowState::Kept);
    EXPECT_TRUE(rowAt(0).held);
    EXPECT_EQ(rowAt(0).project.id, "1002");
    EXPECT_FALSE(driver.armed.has_value());  // a kept number is not asked until told
    // One record: the SMS, and that the same reply kept the number for the next project.
    const auto sms = history.ofKind(HistoryKind::Sms);
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(sms[0].outcome, kOutcomeHeld);
    EXPECT_EQ(sms[0].projectId, "1002");
    EXPECT_EQ(sms[0].projectTitle, "支付宝");
    EXPECT_EQ(sms[0].code, "482913");
    EXPECT_TRUE(history.ofKind(HistoryKind::Hold).empty());

    const std::int64_t asked = driver.now();
    ASSERT_TRUE(board->askAgain(idAt(0)));
    // As a click on 自动获取短信 does: at once, but for the quarter second between two requests.
    toNextRequest();
    EXPECT_LE(driver.now() - asked, kBoardPollMs / 20);
    EXPECT_EQ(channel.lastBody(), pollBody(numberOf(1)));
    EXPECT_EQ(rowAt(0).requests, 0);
    channel.answer("【示例】第二条：验证码 771188");
    EXPECT_EQ(rowAt(0).state, RowState::Arrived);
    EXPECT_EQ(rowAt(0).code, "771188");
    EXPECT_EQ(listener.arrivals.size(), 2u);
}

TEST_F(NumberBoardTest, AHoldTheServiceRefusesIsRecordedWithItsKeyword) {
    rentNumbers(1);
    ASSERT_TRUE(board->keepFor(idAt(0), {"1009", "", ""}));
    toNextRequest();
    channel.answer("project_state_error");
    EXPECT_EQ(rowAt(0).state, RowState::Refused);
    EXPECT_EQ(history.ofKind(HistoryKind::Hold).at(0).outcome, "project_state_error");
    EXPECT_TRUE(board->release(idAt(0)));  // the number may still be held
}

// A lapsed login ends a number's requests with the service's refusal; once the user has logged
// in again the number, still held, can be asked again with the new login.
TEST_F(NumberBoardTest, ARefusedNumberCanBeAskedAgainAfterLoggingInAgain) {
    rentNumbers(1);
    toNextRequest();
    channel.answer("not_login");
    EXPECT_EQ(rowAt(0).state, RowState::Refused);
    EXPECT_FALSE(driver.armed.has_value());
    state->acceptLogin({std::string(body::kUid), "NEWTOKEN"});
    ASSERT_TRUE(board->askAgain(idAt(0)));
    EXPECT_TRUE(rowAt(0).refusal.empty());
    toNextRequest();
    EXPECT_EQ(channel.lastBody(),
              body::getVcodeAndReleaseMobile(numberOf(1), body::kUid, "NEWTOKEN"));
    channel.answer(kSmsUtf8);
    EXPECT_EQ(rowAt(0).state, RowState::Arrived);
}

TEST_F(NumberBoardTest, ActionsAreRefusedWhereTheRowCannotTakeThem) {
    rentNumbers(1);
    EXPECT_FALSE(board->askAgain(idAt(0)));  // still waiting
    EXPECT_FALSE(board->release(999));
    toNextRequest();
    channel.answer(kSmsUtf8);  // arrived: released by the service with the code
    EXPECT_FALSE(board->release(idAt(0)));
    EXPECT_FALSE(board->keepFor(idAt(0), {"1002", "", ""}));
    EXPECT_TRUE(board->blacklist(idAt(0)));  // it may still be kept from coming back
}

TEST_F(NumberBoardTest, ABlacklistedNumberIsAskedNoMore) {
    rentNumbers(2);
    ASSERT_TRUE(board->blacklist(idAt(0)));
    channel.answer("0");
    EXPECT_EQ(rowAt(0).state, RowState::Waiting);
    EXPECT_EQ(rowReason(rowAt(0)), gbk("加黑失败"));
    ASSERT_TRUE(board->blacklist(idAt(0)));
    channel.answer("1");
    EXPECT_EQ(rowAt(0).state, RowState::Blacklisted);
    for (int i = 0; i < 3; ++i) {
        toNextRequest();
        EXPECT_EQ(channel.lastBody(), pollBody(numberOf(2)));
        channel.answer("not_receive");
    }
    const auto blacklists = history.ofKind(HistoryKind::Blacklist);
    ASSERT_EQ(blacklists.size(), 2u);
    EXPECT_EQ(blacklists[0].outcome, kOutcomeRefused);
    EXPECT_EQ(blacklists[1].outcome, kOutcomeOk);
    EXPECT_EQ(blacklists[1].projectId, "1001");
}

TEST_F(NumberBoardTest, AnActionWaitsForTheRequestOnTheWire) {
    rentNumbers(1);
    toNextRequest();
    ASSERT_TRUE(board->release(idAt(0)));  // the scripted channel fails on a second request
    EXPECT_EQ(channel.sent.size(), 2u);
    channel.answer("not_receive");
    ASSERT_TRUE(channel.waiting());
    EXPECT_EQ(channel.lastBody(), releaseBodyOf(numberOf(1)));
}

TEST_F(NumberBoardTest, AReleaseQueuedBehindTheArrivingSmsIsNotSent) {
    rentNumbers(1);
    toNextRequest();
    ASSERT_TRUE(board->release(idAt(0)));
    channel.answer(kSmsUtf8);  // the service released it with the code
    EXPECT_FALSE(channel.waiting());
    EXPECT_EQ(rowAt(0).state, RowState::Arrived);
    EXPECT_FALSE(rowAt(0).actionPending);
}

TEST_F(NumberBoardTest, ReleasingAllSendsOneReleaseForEachNumberHeld) {
    rentNumbers(3);
    toNextRequest();
    channel.answer(kSmsUtf8);  // the first is released with its SMS
    ASSERT_TRUE(board->releaseAll());
    for (int n : {2, 3}) {
        ASSERT_TRUE(channel.waiting());
        EXPECT_EQ(channel.lastBody(), releaseBodyOf(numberOf(n)));
        channel.answer("1");
    }
    EXPECT_FALSE(channel.waiting());
    EXPECT_EQ(rowAt(1).state, RowState::Released);
    EXPECT_EQ(rowAt(2).state, RowState::Released);
    EXPECT_FALSE(board->releaseAll());
    EXPECT_EQ(history.ofKind(HistoryKind::Release).size(), 2u);
}

TEST_F(NumberBoardTest, AReleaseTheServiceRefusesSaysSo) {
    rentNumbers(1);
    ASSERT_TRUE(board->release(idAt(0)));
    channel.answer("not_login");
    EXPECT_EQ(rowAt(0).state, RowState::Waiting);
    EXPECT_TRUE(rowAt(0).held);
    EXPECT_EQ(rowReason(rowAt(0)), gbk("无需释放,当前已无号码可释放"));
    EXPECT_EQ(history.ofKind(HistoryKind::Release).at(0).outcome, "not_login");
}

TEST_F(NumberBoardTest, TheServicesReleaseAllEmptiesTheBoard) {
    rentNumbers(2);
    board->releaseEverything();
    channel.answer("no_data");
    EXPECT_EQ(board->rows().size(), 2u);
    EXPECT_EQ(listener.notices.back(), gbk("无需释放,当前已无号码可释放"));
    board->releaseEverything();
    channel.answer("1");
    EXPECT_TRUE(board->rows().empty());
    EXPECT_EQ(listener.resets, 1);
    EXPECT_EQ(listener.notices.back(), gbk("已成功释放所有号码"));
    const auto all = history.ofKind(HistoryKind::ReleaseAll);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].outcome, "no_data");
    EXPECT_EQ(all[1].outcome, kOutcomeOk);
    EXPECT_FALSE(driver.armed.has_value());
}

// A login with another account leaves the numbers of the first on the board: they go on with
// the first account's login (the service holds them for it), while new rentals and the
// service's release-all are the new account's. The same account logging in again is asked
// with its new token.
TEST_F(NumberBoardTest, NumbersStayWithTheAccountThatRentedThemAfterAnotherLogin) {
    rentNumbers(1);
    state->acceptLogin({"other", "T2"});
    ASSERT_TRUE(board->rent(project, 1));
    EXPECT_EQ(channel.lastBody(), body::getMobilenum("1001", "other", "T2"));
    channel.answer(rentedReply(2));

    toNextRequest();
    EXPECT_EQ(channel.lastBody(), pollBody(numberOf(1)));
    channel.answer(kSmsUtf8);
    ASSERT_EQ(history.ofKind(HistoryKind::Sms).size(), 1u);
    EXPECT_EQ(history.ofKind(HistoryKind::Sms)[0].account, std::string(body::kUid));
    toNextRequest();
    EXPECT_EQ(channel.lastBody(), body::getVcodeAndReleaseMobile(numberOf(2), "other", "T2"));
    channel.answer("not_receive");

    state->acceptLogin({std::string(body::kUid), "NEWTOKEN"});
    ASSERT_TRUE(board->release(idAt(1)));
    EXPECT_EQ(channel.lastBody(), body::cancelSMSRecv(numberOf(2), "T2", "other"));
    channel.answer("1");

    ASSERT_TRUE(board->rent(project, 1));
    EXPECT_EQ(channel.lastBody(), body::getMobilenum("1001", body::kUid, "NEWTOKEN"));
    channel.answer(rentedReply(3));
    state->acceptLogin({"other", "T2"});
    board->releaseEverything();
    EXPECT_EQ(channel.lastBody(), body::cancelSMSRecvAll("T2", "other"));
    channel.answer("1");
    ASSERT_EQ(board->rows().size(), 2u);  // the first account's rows stay
    EXPECT_EQ(rowAt(1).number, numberOf(3));
    EXPECT_EQ(rowAt(1).state, RowState::Waiting);
}

TEST_F(NumberBoardTest, TheBalanceComesFromTheReply) {
    board->refreshBalance();
    channel.answer("<p>余额 <STRONG>99.50</strong></p>");
    EXPECT_EQ(listener.balances, std::vector<std::string>{"99.50"});
}

struct CloseCase {
    std::string name;
    bool releaseOnClose;
};

class CloseTest : public NumberBoardTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ClosingReleasesTheNumbersStillWaitingAndStopsPolling) {
    makeBoard({.releaseOnGiveUp = true,
               .releaseOnClose = GetParam().releaseOnClose,
               .giveUpAfterMs = {}});
    rentNumbers(3);
    toNextRequest();
    channel.answer("not_receive");
    toNextRequest();
    channel.answer(kSmsUtf8);  // the second has its SMS
    const std::size_t before = channel.sent.size();

    board->close();
    EXPECT_FALSE(board->rent(project, 1));
    if (GetParam().releaseOnClose) {
        for (int n : {1, 3}) {
            ASSERT_TRUE(channel.waiting());
            EXPECT_EQ(channel.lastBody(), releaseBodyOf(numberOf(n)));
            channel.answer("1");
        }
        EXPECT_EQ(rowAt(0).state, RowState::Released);
        EXPECT_EQ(rowAt(1).state, RowState::Arrived);
        EXPECT_EQ(rowAt(2).state, RowState::Released);
    }
    EXPECT_FALSE(channel.waiting());
    EXPECT_FALSE(driver.armed.has_value());
    driver.advanceBy(*board, 60'000);
    EXPECT_EQ(channel.sent.size(), before + (GetParam().releaseOnClose ? 2 : 0));
    EXPECT_TRUE(board->idle());
}

INSTANTIATE_TEST_SUITE_P(Settings, CloseTest,
                         ::testing::Values(CloseCase{"Releases", true},
                                           CloseCase{"KeepsWhenSwitchedOff", false}),
                         NameField{});

TEST_F(NumberBoardTest, ClosingDuringARentalEndsIt) {
    ASSERT_TRUE(board->rent(project, 3));
    board->close();
    EXPECT_FALSE(board->renting());
    // The request on the wire still rents a number: it is not lost, and it is released, as
    // the numbers waiting when the board closed are.
    channel.answer(rentedReply(1));
    ASSERT_EQ(board->rows().size(), 1u);
    ASSERT_TRUE(channel.waiting());
    EXPECT_EQ(channel.lastBody(), releaseBodyOf(numberOf(1)));
    channel.answer("1");
    EXPECT_EQ(rowAt(0).state, RowState::Released);
    EXPECT_EQ(sentWith("action=getMobilenum"), 1u);
    EXPECT_EQ(history.ofKind(HistoryKind::Rental).size(), 1u);
}

TEST_F(NumberBoardTest, FinishedRowsCanBeRemoved) {
    rentNumbers(2);
    toNextRequest();
    channel.answer(kSmsUtf8);
    board->removeFinished();
    ASSERT_EQ(board->rows().size(), 1u);
    EXPECT_EQ(rowAt(0).number, numberOf(2));
    EXPECT_EQ(listener.resets, 1);
}

TEST_F(NumberBoardTest, AReplyAfterTheBoardIsGoneIsDropped) {
    rentNumbers(1);
    toNextRequest();
    board.reset();
    channel.answer(kSmsUtf8);
    EXPECT_TRUE(history.ofKind(HistoryKind::Sms).empty());
}

TEST(BoardSettingsTest, ZeroTurnsASwitchOffAndAnythingElseLeavesItOn) {
    const std::string path = ::testing::TempDir() + "board_settings_pz.ini";
    std::remove(path.c_str());
    EXPECT_TRUE(readBoardSettings(SettingsSnapshot::read(path)).releaseOnGiveUp);
    EXPECT_TRUE(readBoardSettings(SettingsSnapshot::read(path)).releaseOnClose);
    ASSERT_TRUE(writeIniValue(path, gbk("号码面板"), gbk("超时释放"), "0"));
    ASSERT_TRUE(writeIniValue(path, gbk("号码面板"), gbk("关闭时释放"), "yes"));
    const BoardSettings settings = readBoardSettings(SettingsSnapshot::read(path));
    EXPECT_FALSE(settings.releaseOnGiveUp);
    EXPECT_TRUE(settings.releaseOnClose);
    std::remove(path.c_str());
}

// 放弃秒数: at least 30; below that, or text that is no number, keeps the 37 requests alone.
TEST(BoardSettingsTest, GiveUpSecondsBelowThirtyOrGarbageAreIgnored) {
    const std::string path = ::testing::TempDir() + "board_give_up_pz.ini";
    const struct {
        const char* value;
        std::optional<std::int64_t> giveUpAfterMs;
    } cases[] = {{"", std::nullopt},    {"0", std::nullopt},  {"29", std::nullopt},
                 {"30", 30'000},        {"120", 120'000},     {"abc", std::nullopt},
                 {"-40", std::nullopt}, {"45s", std::nullopt}};
    for (const auto& c : cases) {
        std::remove(path.c_str());
        ASSERT_TRUE(writeIniValue(path, gbk("号码面板"), gbk("放弃秒数"), c.value));
        EXPECT_EQ(readBoardSettings(SettingsSnapshot::read(path)).giveUpAfterMs, c.giveUpAfterMs)
            << c.value;
    }
    std::remove(path.c_str());
}

}  // namespace
}  // namespace vorpa::testing
