// Consecutive actions share one kept-alive connection, whichever client sends them, and a
// connection the server has closed is replaced without the caller noticing.

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>

#include "tests/service/ChannelTest.h"

namespace vorpa::testing {
namespace {

// Checks connection reuse by comparing the server's connection count with its request count after
// several actions. Both clients draw on the transfer state of the one cookie store, which sets up
// libcurl at the first open; that is why either client can go on with the connection the other one
// used. A reply is forgotten at the next open, while the connection outlives it.
constexpr const char* kBody = "action=getUserInfo&uid=vorpa&token=T";

using KeepAliveTest = ChannelTest;

TEST_F(KeepAliveTest, FiveActionsOnBothClientsUseOneConnection) {
    // The last scripted reply is repeated, so this single one answers all five actions.
    server.script({ScriptedReply::ok("reply")});
    for (int i = 0; i < 5; ++i) {
        // Actions 0, 2 and 4 go out on the action client, 1 and 3 on the project list client, so
        // the connection changes hands at each step.
        ServiceClient& client = i % 2 == 0 ? actionClient : projectListClient;
        ASSERT_EQ(postAction(client, endpoint, kBody), "reply") << "action " << i;
    }
    EXPECT_EQ(server.requestCount(), 5u);
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(KeepAliveTest, LibcurlIsSetUpByTheFirstOpenNotBefore) {
    server.script({ScriptedReply::ok("reply")});
    // The fixture has already built both clients by now, so building them must not start libcurl.
    EXPECT_FALSE(cookies.transfersStarted());

    ASSERT_TRUE(projectListClient.open("POST", endpoint.actionUrl()));
    EXPECT_TRUE(cookies.transfersStarted());
    EXPECT_TRUE(projectListClient.send(kBody));
    EXPECT_EQ(projectListClient.responseText(), "reply");
}

// Both clients open their first exchange at the same moment on two threads: libcurl is set up
// once, and both then share one store and one connection.
TEST_F(KeepAliveTest, FirstOpensOnTwoThreadsShareOneSetUp) {
    server.script({ScriptedReply::ok("reply")});
    // Neither thread gets past the latch until both have arrived, which brings the two open calls
    // as close together as possible.
    std::latch ready(2);
    // Each thread writes its own element and the test reads them only after the joins, so no lock
    // is needed.
    bool opened[2] = {false, false};
    auto openAt = [&](ServiceClient& client, bool& result) {
        ready.arrive_and_wait();
        result = client.open("POST", endpoint.actionUrl());
    };
    std::thread first(openAt, std::ref(projectListClient), std::ref(opened[0]));
    std::thread second(openAt, std::ref(actionClient), std::ref(opened[1]));
    first.join();
    second.join();
    ASSERT_TRUE(opened[0] && opened[1]);

    // The sends follow one another on this thread; the first has finished with the connection when
    // the second needs it, so one is enough.
    EXPECT_TRUE(projectListClient.send(kBody));
    EXPECT_TRUE(actionClient.send(kBody));
    EXPECT_EQ(actionClient.responseText(), "reply");
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(KeepAliveTest, ReusedConnectionCarriesTheSameBytes) {
    server.script({ScriptedReply::ok("reply")});
    postAction(actionClient, endpoint, kBody);
    postAction(actionClient, endpoint, kBody);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    EXPECT_EQ(requests[0].raw, requests[1].raw);
    // HTTP/1.1 keeps connections open by default, so no header has to ask for it.
    EXPECT_FALSE(requests[1].header("Connection").has_value());
}

TEST_F(KeepAliveTest, ConnectionClosedByTheServerIsReplaced) {
    // The first answer is whole, then the server closes the connection.
    ScriptedReply first = ScriptedReply::ok("first");
    // Keeps the whole "first" reply but closes the connection after it, leaving the client with a
    // dead connection to reuse.
    first.kind = ScriptedReply::Kind::SendAndDrop;
    server.script({first, ScriptedReply::ok("second")});

    ASSERT_EQ(postAction(actionClient, endpoint, kBody), "first");
    ASSERT_TRUE(actionClient.completed());
    ASSERT_TRUE(actionClient.open("POST", endpoint.actionUrl()));
    EXPECT_TRUE(actionClient.send(kBody));
    EXPECT_EQ(actionClient.responseText(), "second");
    EXPECT_EQ(server.connectionCount(), 2);
    // Two requests on two connections: replacing the connection did not deliver a request twice.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(KeepAliveTest, OpenForgetsTheReplyButNotTheConnection) {
    server.script({ScriptedReply::ok("first"), ScriptedReply::ok("second")});
    ASSERT_EQ(postAction(actionClient, endpoint, kBody), "first");

    ASSERT_TRUE(actionClient.open("POST", endpoint.actionUrl()));
    EXPECT_EQ(actionClient.responseText(), "");
    EXPECT_EQ(actionClient.statusCode(), 0);
    EXPECT_FALSE(actionClient.completed());
    ASSERT_TRUE(actionClient.send(kBody));
    EXPECT_EQ(server.connectionCount(), 1);
}

}  // namespace
}  // namespace vorpa::testing
