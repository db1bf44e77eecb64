// What each operation tells the history, on the in-memory window against a scripted service:
// rentals, SMS, holds, releases, blacklists, transfers and logins, their refusals, and nothing
// for a failed exchange; and how the status bar says, once, that a record could not be saved.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "account/AccountOperations.h"
#include "account/Login.h"
#include "actions/AccountActions.h"
#include "actions/NumberActions.h"
#include "app/events/EventTable.h"
#include "numbers/CodePolling.h"
#include "numbers/NumberRelease.h"
#include "numbers/NumberRental.h"
#include "protocol/AccountReply.h"
#include "protocol/CodeReply.h"
#include "protocol/ReleaseReply.h"
#include "protocol/RentalReply.h"
#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/RawScriptedServer.h"
#include "tests/support/RecordingHistory.h"
#include "tests/support/TestText.h"

namespace vorpa::testing {
namespace {

constexpr std::string_view kNumber = "13800000001";
const std::string kSms = "【微信注册】您的验证码是123456，5分钟内有效，请勿泄露给他人。";

// One event in a line: kind, account, project, number, [SMS|code], peer and amount, service,
// outcome.
std::string describe(const HistoryEvent& e) {
    std::string text = std::string(historyKindName(e.kind)) + " " + e.account;
    if (!e.projectId.empty() || !e.projectTitle.empty() || !e.price.empty()) {
        text += " " + e.projectId + "/" + e.projectTitle + "/" + e.price;
    }
    if (!e.number.empty()) {
        text += " " + e.number;
    }
    if (!e.sms.empty() || !e.code.empty()) {
        text += " [" + e.sms + "|" + e.code + "]";
    }
    if (!e.peer.empty() || !e.amount.empty()) {
        text += " to " + e.peer + " " + e.amount;
    }
    if (!e.service.empty()) {
        text += " at service";
    }
    return text + " -> " + e.outcome;
}

// The replies of the scripted service by action; an action without one gets "unknow_error".
using Replies = std::map<std::string, std::vector<FakeService::Reply>>;

struct OperationCase {
    std::string name;
    std::function<void(AppState&, InMemoryWindow&)> operation;
    Replies replies;
    std::vector<std::string> events;
};

FakeService::Reply ok(std::string body) {
    return {std::move(body)};
}

// The window as a user leaves it before clicking: project 1001 chosen, a number rented.
void prepare(AppState& state, InMemoryWindow& window) {
    TextRows rows(2);
    rows.appendRow({"1001", gbk("微信注册")});
    rows.appendRow({"1002", gbk("淘宝")});
    window.setProjectRows(std::move(rows));
    window.type(ControlId::编辑框_项目ID, "1001");
    state.projectPrices().add("1001", "0.50");
    state.projectPrices().add("\"1002\"", "\"1\"");
    state.projectPrices().finish();
    state.setCurrentNumber(std::string(kNumber));
}

const std::string n(kNumber);

const OperationCase kCases[] = {
    {"rent",
     &getNumber,
     {{"getMobilenum", {ok("13812345678|1001|0.50")}}},
     {"rental vorpa 1001/微信注册/0.50 13812345678 at service -> ok"}},
    {"rent a project the list does not have",
     [](AppState& s, InMemoryWindow& w) {
         w.type(ControlId::编辑框_项目ID, "4711");
         getNumber(s, w);
     },
     {{"getMobilenum", {ok("13812345678|4711|2.00")}}},
     {"rental vorpa 4711// 13812345678 at service -> ok"}},
    {"rent refused with a keyword",
     &getNumber,
     {{"getMobilenum", {ok("max_count_disable")}}},
     {"rental vorpa 1001/微信注册/0.50 at service -> max_count_disable"}},
    {"rent refused without a keyword",
     &getNumber,
     {{"getMobilenum", {ok("busy")}}},
     {"rental vorpa 1001/微信注册/0.50 at service -> refused"}},
    {"rent answered by an error page",
     &getNumber,
     {{"getMobilenum", {{"<html>Not Found</html>", 404, "text/html"}}}},
     {}},
    {"rent answered by an error with a keyword",
     &getNumber,
     {{"getMobilenum", {{"unknow_error", 500}}}},
     {"rental vorpa 1001/微信注册/0.50 at service -> unknow_error"}},
    {"SMS arrives and releases",
     &pollVerificationCode,
     {{"getVcodeAndReleaseMobile", {ok("not_receive"), ok("not_receive"), ok(kSms)}}},
     {"sms vorpa " + n + " [" + kSms + "|123456] -> released"}},
    {"SMS arrives and the number is held for the next project",
     [](AppState& s, InMemoryWindow& w) {
         w.setChecked(ControlId::选择框_接第二条, true);
         w.type(ControlId::编辑框_项目ID, "1002");
         pollVerificationCode(s, w);
     },
     {{"getVcodeAndHoldMobilenum", {ok("not_receive"), ok(kSms)}}},
     {"sms vorpa 1002//1.00 " + n + " [" + kSms + "|123456] at service -> held"}},
    {"hold refused",
     [](AppState& s, InMemoryWindow& w) {
         w.setChecked(ControlId::选择框_接第二条, true);
         w.type(ControlId::编辑框_项目ID, "1002");
         pollVerificationCode(s, w);
     },
     {{"getVcodeAndHoldMobilenum", {ok("mobile_state_error")}}},
     {"hold vorpa 1002//1.00 " + n + " at service -> mobile_state_error"}},
    {"SMS request refused",
     &pollVerificationCode,
     {{"getVcodeAndReleaseMobile", {ok("not_found_moblie")}}},
     {"sms vorpa " + n + " -> not_found_moblie"}},
    {"no SMS in all the tries",
     &pollVerificationCode,
     {{"getVcodeAndReleaseMobile", {ok("not_receive")}}},
     {}},
    {"SMS request answered by an error page",
     &pollVerificationCode,
     {{"getVcodeAndReleaseMobile", {{"<html>Bad Gateway</html>", 502, "text/html"}}}},
     {}},
    {"release", &releaseNumber, {{"cancelSMSRecv", {ok("1")}}}, {"release vorpa " + n + " -> ok"}},
    {"release refused",
     &releaseNumber,
     {{"cancelSMSRecv", {ok("not_found_moblie")}}},
     {"release vorpa " + n + " -> not_found_moblie"}},
    {"release-all",
     &releaseAllNumbers,
     {{"cancelSMSRecvAll", {ok("1")}}},
     {"release-all vorpa -> ok"}},
    {"release-all refused",
     &releaseAllNumbers,
     {{"cancelSMSRecvAll", {ok("no_data")}}},
     {"release-all vorpa -> no_data"}},
    {"blacklist",
     &blacklistNumber,
     {{"addIgnoreList", {ok("1")}}},
     {"blacklist vorpa 1001// " + n + " -> ok"}},
    {"blacklist adding nothing",
     &blacklistNumber,
     {{"addIgnoreList", {ok("0")}}},
     {"blacklist vorpa 1001// " + n + " -> refused"}},
    {"clear-blacklist",
     &clearBlacklist,
     {{"clearIgnoreList", {ok("3")}}},
     {"clear-blacklist vorpa 1001// -> ok"}},
    {"clear-blacklist refused",
     &clearBlacklist,
     {{"clearIgnoreList", {ok("not_found_project")}}},
     {"clear-blacklist vorpa 1001// -> not_found_project"}},
    {"transfer",
     [](AppState& s, InMemoryWindow& w) {
         w.type(ControlId::编辑框_对方账号, gbk("小明"));
         w.type(ControlId::编辑框_转帐金额, "5.5");
         transferBalance(s, w);
     },
     {{"transfer", {ok("1")}}},
     {"transfer vorpa to 小明 5.5 -> ok"}},
    {"transfer refused",
     [](AppState& s, InMemoryWindow& w) {
         w.type(ControlId::编辑框_对方账号, "vorpa2");
         w.type(ControlId::编辑框_转帐金额, "999");
         transferBalance(s, w);
     },
     {{"transfer", {ok("0")}}},
     {"transfer vorpa to vorpa2 999 -> refused"}},
    {"login",
     [](AppState& s, InMemoryWindow& w) {
         w.type(ControlId::编辑框_用户名, gbk("小明"));
         w.type(ControlId::编辑框_密码, "secret-pw");
         onLoginClicked(s, w);
     },
     {{"loginIn", {ok(gbk("小明") + "|T0KEN-NEW")}}, {"getAllProjectToBind", {ok("[]")}}},
     {"login 小明 at service -> ok"}},
    {"login refused",
     [](AppState& s, InMemoryWindow& w) {
         w.type(ControlId::编辑框_用户名, "vorpa");
         w.type(ControlId::编辑框_密码, "wrong");
         onLoginClicked(s, w);
     },
     {{"loginIn", {ok("login_error")}}},
     {}},
    {"balance, downline and the receiving list record nothing",
     [](AppState& s, InMemoryWindow& w) {
         w.type(ControlId::编辑框_对方账号, "vorpa2");
         showBalance(s, w);
         checkDownline(s, w);
         showReceivingList(s, w);
     },
     {{"getUserInfo", {ok("<strong>1.00</strong>")}},
      {"checkUserRefer", {ok("1")}},
      {"getRecvingInfo", {ok(n + "|1001|x|y")}}},
     {}},
};

class OperationHistoryTest : public ::testing::TestWithParam<OperationCase> {};

TEST_P(OperationHistoryTest, RecordsWhatTheServiceDid) {
    FakeService service;
    std::map<std::string, std::size_t> served;
    const Replies& replies = GetParam().replies;
    service.respond([&](const std::string& body) {
        const std::string action = actionOf(body);
        const auto found = replies.find(action);
        if (found == replies.end()) {
            return FakeService::Reply{"unknow_error"};
        }
        std::size_t& turn = served[action];
        const FakeService::Reply reply = found->second[std::min(turn, found->second.size() - 1)];
        ++turn;
        return reply;
    });
    auto state = loggedInState(service.baseUrl());
    RecordingHistory history;
    state->setHistory(&history);
    InMemoryWindow window;
    prepare(*state, window);

    GetParam().operation(*state, window);

    std::vector<std::string> events;
    for (const HistoryEvent& e : history.events) {
        events.push_back(describe(e));
        // Never a password or a token, in any field.
        EXPECT_EQ(describe(e).find("T0KEN"), std::string::npos);
        EXPECT_EQ(describe(e).find("secret-pw"), std::string::npos);
        if (!e.service.empty()) {
            EXPECT_EQ(e.service, service.baseUrl());
        }
    }
    EXPECT_EQ(events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Operations, OperationHistoryTest, ::testing::ValuesIn(kCases),
                         NameField());

// Every operation against a port that refuses connections: no record at all.
TEST(OperationHistory, AFailedExchangeRecordsNothing) {
    RefusingPort port;
    auto state = loggedInState(port.baseUrl());
    RecordingHistory history;
    state->setHistory(&history);
    InMemoryWindow window;
    prepare(*state, window);
    window.type(ControlId::编辑框_对方账号, "vorpa2");
    window.type(ControlId::编辑框_转帐金额, "1");
    window.type(ControlId::编辑框_用户名, "vorpa");
    window.type(ControlId::编辑框_密码, "pw");
    for (const auto operation :
         {&getNumber, &pollVerificationCode, &releaseNumber, &releaseAllNumbers, &blacklistNumber,
          &clearBlacklist, &transferBalance, &onLoginClicked}) {
        operation(*state, window);
    }
    EXPECT_TRUE(history.events.empty());
}

class HistoryStatusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        service_.respond([](const std::string& body) {
            return FakeService::Reply{actionOf(body) == "cancelSMSRecv" ? "1" : "unknow_error"};
        });
        state_ = loggedInState(service_.baseUrl());
        state_->setHistory(&history_);
        state_->setCurrentNumber(std::string(kNumber));
    }

    std::string releaseAndRead() {
        dispatchEvent(*state_, window_, ControlId::按钮_释放指定号码, ControlEvent::Clicked);
        return window_.statusText(1);
    }

    FakeService service_;
    std::unique_ptr<AppState> state_;
    RecordingHistory history_;
    InMemoryWindow window_;
};

TEST_F(HistoryStatusTest, AFailedSaveIsToldOnceAfterTheActionsOwnMessage) {
    const std::string released = gbk("当前号码已成功释放");
    history_.failing = true;
    EXPECT_EQ(releaseAndRead(), released + gbk("；历史记录未能保存"));
    EXPECT_EQ(releaseAndRead(), released);  // once
    EXPECT_EQ(state_->unsavedHistory.count, 2U);
    // Saved again, then failing again: told again.
    history_.failing = false;
    EXPECT_EQ(releaseAndRead(), released);
    history_.failing = true;
    EXPECT_EQ(releaseAndRead(), released + gbk("；历史记录未能保存"));
    EXPECT_EQ(history_.events.size(), 4U);
}

TEST_F(HistoryStatusTest, ANoticeAboutTheHistoryIsToldOnce) {
    history_.notice = "历史记录文件已损坏或不是历史记录，已另存为 /x/history.db.broken-1";
    const std::string released = gbk("当前号码已成功释放");
    EXPECT_EQ(releaseAndRead(), released + gbk("；" + history_.notice));
    EXPECT_EQ(releaseAndRead(), released);
}

TEST_F(HistoryStatusTest, WithoutHistoryNothingIsAdded) {
    state_->setHistory(nullptr);
    EXPECT_EQ(releaseAndRead(), gbk("当前号码已成功释放"));
    EXPECT_EQ(state_->unsavedHistory.count, 0U);
}

}  // namespace
}  // namespace vorpa::testing
