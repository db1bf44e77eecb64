// Each reply is capped by what it can be: a code reply (an SMS) by 64 KiB, beyond which the
// main window, the number board and vorpa-cli refuse it as malformed, say so once and keep
// nothing of it; the project list stays large.

#include <gtest/gtest.h>

#include <string>

#include "app/events/EventTable.h"
#include "board/BoardRunner.h"
#include "board/NumberBoard.h"
#include "protocol/ProjectListReply.h"
#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/RecordingHistory.h"
#include "util/Encoding.h"

namespace vorpa::testing {
namespace {

constexpr std::string_view kNumber = "13800000001";
constexpr std::size_t kCodeReplyLimit = 64 * 1024;

// An SMS of `bytes` bytes with a code in it: as a service that pads it would send it.
std::string smsOfSize(std::size_t bytes) {
    std::string sms = "【示例】您的验证码是 482913";
    sms.resize(bytes, 'x');
    return sms;
}

class ReplyLimit : public ::testing::Test {
  protected:
    std::string malformedMessage() const {
        return "服务 127.0.0.1:" + std::to_string(service.port()) +
               " 的回复格式不对（超过 64 KiB），已拒绝";
    }

    // 获取短信 on the main window for the current number: what its status bar says.
    std::string throughTheMainWindow(RecordingHistory& history) {
        auto state = loggedInState(service.baseUrl());
        state->setHistory(&history);
        state->setCurrentNumber(std::string(kNumber));
        InMemoryWindow window;
        dispatchEvent(*state, window, ControlId::按钮_获取短信, ControlEvent::Clicked);
        return localToUtf8(window.statusText(1));
    }

    // The board's code request for the same number: what its row says.
    std::string throughTheBoard(RecordingHistory& history) {
        auto state = loggedInState(service.baseUrl());
        state->setHistory(&history);
        BlockingBoardChannel channel(*state);
        SleepingBoardDriver driver(state->clock());
        NumberBoard board(*state, channel, driver);
        board.track({}, std::string(kNumber), state->clock().wallMs());
        EXPECT_TRUE(channel.deliver());
        return localToUtf8(board.rows().at(0).failure);
    }

    FakeService service;
};

TEST_F(ReplyLimit, ACodeReplyOverItsCapIsRefusedAsMalformedAndNothingIsKept) {
    service.replyAlways(smsOfSize(1024 * 1024));
    RecordingHistory windowHistory;
    EXPECT_EQ(throughTheMainWindow(windowHistory), malformedMessage());
    EXPECT_TRUE(windowHistory.events.empty());
    RecordingHistory boardHistory;
    EXPECT_EQ(throughTheBoard(boardHistory), malformedMessage());
    EXPECT_TRUE(boardHistory.events.empty());
}

TEST_F(ReplyLimit, ACodeReplyAtItsCapIsAnSms) {
    const std::string sms = smsOfSize(kCodeReplyLimit);
    service.replyAlways(sms);
    RecordingHistory windowHistory;
    throughTheMainWindow(windowHistory);
    ASSERT_EQ(windowHistory.events.size(), 1U);
    EXPECT_EQ(windowHistory.events[0].sms, sms);
    EXPECT_EQ(windowHistory.events[0].code, "482913");
    RecordingHistory boardHistory;
    EXPECT_EQ(throughTheBoard(boardHistory), "");
    ASSERT_EQ(boardHistory.events.size(), 1U);
    EXPECT_EQ(boardHistory.events[0].sms, sms);
}

TEST_F(ReplyLimit, TheProjectListStaysLarge) {
    std::string list = "[";
    while (list.size() < 2 * 1024 * 1024) {
        list += R"({"ID":1001,"Money":0.5,"Title":"微信注册",)";
    }
    service.replyAlways(list);
    auto state = loggedInState(service.baseUrl());
    const ServiceReply reply =
        state->request(ClientName::ProjectList, projectListBody(), ReplyKeeping::ToItself);
    EXPECT_FALSE(reply.failure.failed());
    EXPECT_EQ(reply.text.size(), list.size());
}

}  // namespace
}  // namespace vorpa::testing
