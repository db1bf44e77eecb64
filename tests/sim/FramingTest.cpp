// Where a request ends must be beyond doubt: a head that could be read as two different
// lengths, or with a coding the server does not know, is refused and its connection closed,
// so that no part of it is served as a request of its own.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "tests/sim/SimHarness.h"
#include "tests/support/CaseName.h"
#include "tests/support/RawConnection.h"

namespace vorpa::sim::testing {
namespace {

using namespace std::chrono_literals;
using ::vorpa::testing::postRequest;
using ::vorpa::testing::RawConnection;
using ::vorpa::testing::RawReply;

// A whole request of its own that changes the state (a login), hidden where a reader that
// takes the other framing would see a body.
std::string hiddenRequest() {
    return postRequest("action=loginIn&uid=vorpa2&pwd=vorpa456");
}

struct FramingCase {
    const char* name;
    std::string head;  // header lines after Host, each with its CRLF; "{n}" is hidden's length
    std::string body;  // sent before the hidden request
    int status;
};

void PrintTo(const FramingCase& c, std::ostream* os) {
    *os << c.name;
}

std::string requestOf(const FramingCase& c) {
    std::string head = c.head;
    const std::string hidden = hiddenRequest();
    if (const auto at = head.find("{n}"); at != std::string::npos) {
        head.replace(at, 3, std::to_string(c.body.size() + hidden.size()));
    }
    return "POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n" + head + "\r\n" + c.body + hidden;
}

class SimFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(SimFraming, IsRefusedAndTheConnectionClosed) {
    const FramingCase& c = GetParam();
    SimHarness sim;
    const std::string before = sim.server().stateSnapshot();

    RawConnection connection(sim.server().port());
    ASSERT_TRUE(connection.send(requestOf(c)));
    const RawReply reply = connection.readReply();
    EXPECT_EQ(reply.status, c.status);
    // No second answer: the hidden request is never served.
    EXPECT_TRUE(connection.endedByServer(5s));
    EXPECT_EQ(sim.server().stateSnapshot(), before);
    // Others are still served.
    EXPECT_FALSE(sim.login("vorpa", "vorpa123").token.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Heads, SimFraming,
    ::testing::Values(
        FramingCase{"TwoDifferentLengths", "Content-Length: 0\r\nContent-Length: {n}\r\n", "", 400},
        FramingCase{"TwoDifferentLengthsFirstLonger",
                    "Content-Length: {n}\r\nContent-Length: 0\r\n", "", 400},
        FramingCase{"SpaceBeforeColon", "Content-Length : {n}\r\n", "", 400},
        FramingCase{"TabBeforeColon", "Content-Length\t: {n}\r\n", "", 400},
        FramingCase{"SpaceInName", "Content Length: {n}\r\n", "", 400},
        FramingCase{"LengthAndChunked", "Content-Length: {n}\r\nTransfer-Encoding: chunked\r\n",
                    "0\r\n\r\n", 400},
        FramingCase{"ChunkedAndLength", "Transfer-Encoding: chunked\r\nContent-Length: {n}\r\n",
                    "0\r\n\r\n", 400},
        FramingCase{"HugeLengthAndChunked",
                    "Content-Length: 99999999\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n", 400},
        FramingCase{"ChunkedTwice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
                    "0\r\n\r\n", 400},
        FramingCase{"UnknownCoding", "Transfer-Encoding: gzip\r\n", "", 501},
        FramingCase{"UnknownCodingThenChunked", "Transfer-Encoding: gzip, chunked\r\n", "0\r\n\r\n",
                    501},
        FramingCase{"UnknownCodingWithLength",
                    "Transfer-Encoding: identity\r\nContent-Length: {n}\r\n", "", 501},
        // Not exactly "chunked": another reader would not take it for chunked either.
        FramingCase{"ChunkedThenBlank", "Transfer-Encoding: chunked \r\n", "0\r\n\r\n", 501},
        FramingCase{"ChunkedThenTab", "Transfer-Encoding: chunked\t\r\n", "0\r\n\r\n", 501},
        FramingCase{"ChunkedWithEmptyElement", "Transfer-Encoding: chunked,\r\n", "0\r\n\r\n",
                    501}),
    vorpa::testing::NameField());

TEST(SimFraming, PipelinedRequestsWithPlainFramingAreEachServed) {
    SimHarness sim;
    RawConnection connection(sim.server().port());
    ASSERT_TRUE(connection.send(postRequest("action=loginIn&uid=vorpa&pwd=vorpa123") +
                                "POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Length: 38\r\nContent-Length: 38\r\n\r\n"
                                "action=loginIn&uid=vorpa2&pwd=vorpa456" +
                                "POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Transfer-Encoding: Chunked\r\n\r\n"
                                "26\r\naction=loginIn&uid=vorpa2&pwd=vorpa456\r\n0\r\n\r\n"));
    for (const char* account : {"vorpa|", "vorpa2|", "vorpa2|"}) {
        const RawReply reply = connection.readReply();
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body.rfind(account, 0), 0u) << reply.body;
    }
}

// A body declared too large is answered at once, and the connection is then closed in stages:
// the server stops writing but reads (and drops) what the client still sends, so the client
// finishes sending without a reset and reads the 413, then sees a clean end.
TEST(SimFraming, ABodyDeclaredTooLargeIsAnsweredThenDrainedBeforeTheEnd) {
    SimHarness sim;  // the 64-KiB cap
    const std::string before = sim.server().stateSnapshot();
    const std::string body(4 * 1024 * 1024, 'x');
    RawConnection connection(sim.server().port());
    ASSERT_TRUE(connection.send("POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n"));
    ASSERT_TRUE(connection.readable(5s));  // answered before any of the body
    // The whole body still goes out: a server that closed at once would reset it.
    ASSERT_TRUE(connection.send(body));
    const RawReply reply = connection.readReply();
    EXPECT_EQ(reply.status, 413);
    char byte = 0;
    ASSERT_TRUE(connection.readable(5s));
    EXPECT_EQ(::recv(connection.fd(), &byte, 1, 0), 0) << std::strerror(errno);
    EXPECT_EQ(sim.server().stateSnapshot(), before);
}

TEST(SimFraming, TheBodyCapReadsTheLengthTheRequestIsFramedBy) {
    SimOptions options = testOptions();
    options.maxBodyBytes = 64;
    SimHarness sim(options);
    const std::string before = sim.server().stateSnapshot();
    const std::string body = "action=loginIn&uid=vorpa&pwd=vorpa123&pad=" + std::string(40, 'x');
    RawConnection connection(sim.server().port());
    ASSERT_TRUE(connection.send("POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body));
    EXPECT_EQ(connection.readReply().status, 413);
    EXPECT_TRUE(connection.endedByServer(5s));
    EXPECT_EQ(sim.server().stateSnapshot(), before);
}

}  // namespace
}  // namespace vorpa::sim::testing
