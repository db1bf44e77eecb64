// One reading of a code reply for every front-end: the same reply, asked for by the main
// window's polling and by the number board (which vorpa-cli's wait --all runs), records the
// same history row. The SMS is kept as it came (an emoji is no "?"), and a 4xx reply that names
// a result keyword is the service's refusal, not a missing answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/NumberActions.h"
#include "board/BoardRunner.h"
#include "board/NumberBoard.h"
#include "numbers/CodePolling.h"
#include "protocol/CodeReply.h"
#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/RecordingHistory.h"

namespace vorpa::testing {
namespace {

constexpr std::string_view kNumber = "13800000001";

// A history event in one line: kind, account, number, [SMS|code], outcome.
std::string describe(const HistoryEvent& e) {
    std::string text = std::string(historyKindName(e.kind)) + " " + e.account + " " + e.number;
    if (!e.sms.empty() || !e.code.empty()) {
        text += " [" + e.sms + "|" + e.code + "]";
    }
    return text + " -> " + e.outcome;
}

std::vector<std::string> describeAll(const RecordingHistory& history) {
    std::vector<std::string> lines;
    for (const HistoryEvent& event : history.events) {
        lines.push_back(describe(event));
    }
    return lines;
}

struct CodeReplyCase {
    std::string name;
    FakeService::Reply reply;
    std::vector<std::string> recorded;
};

class CodeReplyFrontEnds : public ::testing::TestWithParam<CodeReplyCase> {
  protected:
    void SetUp() override {
        service.respond([reply = GetParam().reply](const std::string&) { return reply; });
    }

    // The main window's 自动获取短信 for the current number.
    std::vector<std::string> throughTheMainWindow() {
        auto state = loggedInState(service.baseUrl());
        RecordingHistory history;
        state->setHistory(&history);
        state->setCurrentNumber(std::string(kNumber));
        InMemoryWindow window;
        pollVerificationCode(*state, window);
        EXPECT_EQ(service.requestCount(), 1u);
        return describeAll(history);
    }

    // The board's first code request for the same number, as vorpa-cli's wait --all makes it.
    std::vector<std::string> throughTheBoard() {
        auto state = loggedInState(service.baseUrl());
        RecordingHistory history;
        state->setHistory(&history);
        BlockingBoardChannel channel(*state);
        SleepingBoardDriver driver(state->clock());
        NumberBoard board(*state, channel, driver);
        board.track({}, std::string(kNumber), state->clock().wallMs());
        EXPECT_TRUE(channel.deliver());
        return describeAll(history);
    }

    FakeService service;
};

TEST_P(CodeReplyFrontEnds, RecordTheSameRow) {
    EXPECT_EQ(throughTheMainWindow(), GetParam().recorded);
    EXPECT_EQ(throughTheBoard(), GetParam().recorded);
}

const std::string kEmojiSms = "【示例】您的验证码是 482913，请勿告诉他人 😀 👍";

INSTANTIATE_TEST_SUITE_P(
    Replies, CodeReplyFrontEnds,
    ::testing::Values(
        CodeReplyCase{"EmojiSmsKeptAsItCame",
                      {kEmojiSms},
                      {"sms vorpa 13800000001 [" + kEmojiSms + "|482913] -> released"}},
        CodeReplyCase{"KeywordInA4xxReplyIsARefusal",
                      {"not_found_moblie", 404},
                      {"sms vorpa 13800000001 -> not_found_moblie"}},
        CodeReplyCase{"ErrorPageIsNoAnswer", {"<html>Internal Server Error</html>", 500}, {}},
        CodeReplyCase{"EmptyAnswerIsNoAnswer", {""}, {}}),
    CaseName{});

}  // namespace
}  // namespace vorpa::testing
