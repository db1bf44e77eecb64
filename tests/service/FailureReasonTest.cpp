// Each way an exchange can fail is told apart, with the host, in the words the user sees.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "tests/service/ChannelTest.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa::testing {
namespace {

// Provokes one kind of failure per test and checks how the client classifies it and how
// describeFailure words it. The exchange() helper makes a new client, posts once and returns the
// send result, text and failure together, so tests need only script the server and inspect an
// Outcome. The result of send and the failure are separate facts: an error status comes with a
// successful send.
constexpr const char* kBody = "action=loginIn&uid=vorpa&pwd=pw";

// Holds copies, because the client that produced them is gone once exchange() returns.
struct Outcome {
    bool sent = false;
    std::string text;
    ExchangeFailure failure;
};

class FailureReasonTest : public ChannelTest {
  protected:
    Outcome exchange(const std::string& baseUrl, ChannelLimits limits = kTestLimits) {
        ServiceClient client(cookies, limits);
        // EXPECT and not ASSERT: GoogleTest's fatal assertions return without a value, which a
        // function returning Outcome can't do.
        EXPECT_TRUE(client.open("POST", ServiceEndpoint(baseUrl).actionUrl()));
        Outcome outcome;
        outcome.sent = client.send(kBody);
        outcome.text = client.responseText();
        outcome.failure = client.failure();
        return outcome;
    }

    // Host and port as the messages name them; the port is asked from the running server.
    std::string at() const { return "127.0.0.1:" + std::to_string(server.port()); }
};

TEST_F(FailureReasonTest, RefusedConnection) {
    RefusingPort closed;
    const Outcome o = exchange(closed.baseUrl());
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(o.failure.kind, ExchangeFailure::Kind::CannotConnect);
    // Beside the kind, the failure carries the system's error number, from which this message can
    // say that the connection was refused.
    EXPECT_EQ(o.failure.code, ECONNREFUSED);
    // The expected text goes through gbk() because the comparison is byte for byte with the
    // encoded message.
    EXPECT_EQ(describeFailure(o.failure),
              gbk("无法连接服务 127.0.0.1:" + std::to_string(closed.port()) + "（连接被拒绝）"));
}

TEST_F(FailureReasonTest, SilentServerTimesOut) {
    server.script({ScriptedReply::never()});
    ChannelLimits limits = kTestLimits;
    limits.exchangeTimeoutMs = 200;
    const Outcome o = exchange(server.baseUrl(), limits);
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(o.failure.kind, ExchangeFailure::Kind::TimedOut);
    EXPECT_EQ(describeFailure(o.failure), gbk("服务 " + at() + " 无应答（等待超时）"));
}

TEST_F(FailureReasonTest, ReplyCutInItsHead) {
    // The bytes stop inside a header name, so the blank line that ends the head never comes and
    // there is no body to keep, although the status line was whole. SendAndDrop closes the
    // connection after these bytes.
    server.script({[] {
        ScriptedReply r = ScriptedReply::raw("HTTP/1.1 200 OK\r\nContent-Len");
        r.kind = ScriptedReply::Kind::SendAndDrop;
        return r;
    }()});
    const Outcome o = exchange(server.baseUrl());
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(o.text, "");
    EXPECT_EQ(o.failure.kind, ExchangeFailure::Kind::CutOff);
    EXPECT_EQ(describeFailure(o.failure), gbk("服务 " + at() + " 的回复中途断开"));
}

TEST_F(FailureReasonTest, ReplyCutInItsBodyKeepsWhatArrived) {
    server.script({ScriptedReply::droppedMidBody("vorpa|TOKEN-THAT-IS-CUT", 9)});
    const Outcome o = exchange(server.baseUrl());
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(o.text, "vorpa|TOK");
    // The same kind as for a cut head; what differs is that the text received so far is kept.
    EXPECT_EQ(o.failure.kind, ExchangeFailure::Kind::CutOff);
}

TEST_F(FailureReasonTest, ErrorStatusIsAnAnswerWithAReason) {
    server.script({ScriptedReply::status(500, "unknow_error")});
    const Outcome o = exchange(server.baseUrl());
    // send is true and yet a failure is recorded, so a caller that checks only send misses the
    // error status.
    EXPECT_TRUE(o.sent);
    EXPECT_EQ(o.text, "unknow_error");
    EXPECT_EQ(o.failure.kind, ExchangeFailure::Kind::ErrorStatus);
    EXPECT_EQ(describeFailure(o.failure), gbk("服务 " + at() + " 出错（HTTP 500）"));
}

TEST_F(FailureReasonTest, RefusedRedirectNamesWhereItLed) {
    RawScriptedServer other("127.0.0.2");
    server.script({ScriptedReply::redirect(other.baseUrl() + "/x?token=SECRET", 307)});
    const Outcome o = exchange(server.baseUrl());
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(o.failure.kind, ExchangeFailure::Kind::RefusedRedirect);
    // The place, not the path or query, which may hold a secret.
    EXPECT_EQ(describeFailure(o.failure),
              gbk("服务 " + at() + " 要求转到其他地址 http://127.0.0.2:" +
                  std::to_string(other.port()) + "，已拒绝"));
}

TEST_F(FailureReasonTest, GoodAnswerHasNone) {
    server.script({ScriptedReply::ok("1")});
    const Outcome o = exchange(server.baseUrl());
    EXPECT_TRUE(o.sent);
    EXPECT_FALSE(o.failure.failed());
    EXPECT_EQ(describeFailure(o.failure), "");
}

TEST_F(FailureReasonTest, UnparsableUrl) {
    // Uses its own client because exchange() expects open to succeed.
    ServiceClient client(cookies, kTestLimits);
    EXPECT_FALSE(client.open("POST", "no scheme here"));
    EXPECT_FALSE(client.send(kBody));
    EXPECT_EQ(client.failure().kind, ExchangeFailure::Kind::InvalidUrl);
}

}  // namespace
}  // namespace vorpa::testing
