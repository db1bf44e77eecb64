// The simulator under many, slow, oversized or kept-alive connections: none of them keeps it
// from answering others, each is held to its limits, and the state stays consistent.

#include <gtest/gtest.h>

#include <ostream>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "service/FormBody.h"
#include "tests/sim/SimHarness.h"
#include "tests/support/CaseName.h"
#include "tests/support/RawConnection.h"

namespace vorpa::sim::testing {
namespace {

using namespace std::chrono_literals;
using ::vorpa::testing::postRequest;
using ::vorpa::testing::RawConnection;
using ::vorpa::testing::RawReply;

std::string formBody(const std::string& action, const Fields& fields) {
    FormBody body(action);
    for (const auto& [name, value] : fields) {
        body.field(name, value);
    }
    return body.text();
}

std::string transferBody(const Session& from, const std::string& to) {
    return formBody(
        "transfer",
        {{"uid", from.uid}, {"token", from.token}, {"transfer_amount", "1"}, {"transfer_uid", to}});
}

TEST(SimConnections, SlowAndIdleConnectionsDoNotStopOthers) {
    SimHarness sim;
    const int port = sim.server().port();
    const Session vorpa = sim.login("vorpa", "vorpa123");
    std::vector<std::unique_ptr<RawConnection>> held;
    // Far more than a server with a thread per connection would have threads: heads cut
    // short, bodies cut short, and kept-alive connections left idle after a request.
    for (int i = 0; i < 48; ++i) {
        auto head = std::make_unique<RawConnection>(port);
        ASSERT_TRUE(head->send("POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le"));
        held.push_back(std::move(head));
        auto body = std::make_unique<RawConnection>(port);
        const std::string request = postRequest(transferBody(vorpa, "vorpa2"));
        ASSERT_TRUE(body->send(request.substr(0, request.size() - 10)));
        held.push_back(std::move(body));
        auto idle = std::make_unique<RawConnection>(port);
        ASSERT_TRUE(idle->send(
            postRequest(formBody("getUserInfo", {{"uid", "vorpa"}, {"token", vorpa.token}}))));
        ASSERT_EQ(idle->readReply().status, 200);
        held.push_back(std::move(idle));
    }
    const std::string before = sim.server().stateSnapshot();
    EXPECT_FALSE(sim.login("vorpa2", "vorpa456").token.empty());
    EXPECT_NE(sim.call(vorpa, "getUserInfo").body.find("<strong>100.00</strong>"),
              std::string::npos);
    // None of the cut-short transfers ran.
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00);
    EXPECT_NE(sim.server().stateSnapshot(), before);  // the second login
}

struct TrickleCase {
    const char* name;
    std::size_t sentAtOnce;  // bytes of the request sent before the trickle starts
};

void PrintTo(const TrickleCase& c, std::ostream* os) {
    *os << c.name;
}

class SimRequestDeadline : public ::testing::TestWithParam<TrickleCase> {};

TEST_P(SimRequestDeadline, CutsARequestThatTricklesAndDoesNotRunIt) {
    SimOptions options = testOptions();
    options.requestDeadline = 200ms;
    SimHarness sim(options);
    const Session vorpa = sim.login("vorpa", "vorpa123");
    const std::string request = postRequest(transferBody(vorpa, "vorpa2"));
    const std::size_t atOnce = std::min(request.size(), GetParam().sentAtOnce);

    RawConnection slow(sim.server().port());
    ASSERT_TRUE(slow.send(request.substr(0, atOnce)));
    // One byte every 50 ms would take seconds; the server ends the connection first. The
    // wait between bytes is the wait for that end.
    bool ended = false;
    std::size_t sent = atOnce;
    while (!ended && sent + 1 < request.size()) {
        ended = slow.endedByServer(50ms) || !slow.send(request.substr(sent++, 1));
    }
    EXPECT_TRUE(ended) << "the whole request but its last byte went through";
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00);
    EXPECT_EQ(cents(sim.server(), "vorpa2"), 20'00);
    EXPECT_FALSE(sim.login("vorpa2", "vorpa456").token.empty());
}

INSTANTIATE_TEST_SUITE_P(Phases, SimRequestDeadline,
                         ::testing::Values(TrickleCase{"InTheHead", 0},
                                           TrickleCase{"InTheBody", 120}),
                         vorpa::testing::NameField());

// Sends a chunked body of up to `limit` bytes in 16-KiB chunks, stopping as soon as the
// server answers or stops taking bytes; gives the reply and the body bytes sent.
std::pair<RawReply, std::size_t> sendChunked(RawConnection& connection, std::size_t limit) {
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'x') + "\r\n";
    std::size_t sent = 0;
    connection.send(
        "POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
    while (sent < limit) {
        pollfd entry{connection.fd(), POLLIN | POLLOUT, 0};
        if (::poll(&entry, 1, 5000) <= 0 || (entry.revents & ~POLLOUT) != 0) {
            break;  // an answer, the end, or a server that stopped reading
        }
        if (::send(connection.fd(), chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
            static_cast<ssize_t>(chunk.size())) {
            break;
        }
        sent += 0x4000;
    }
    return {connection.readReply(), sent};
}

TEST(SimConnections, ChunkedBodyOverTheCapIsRefusedWhileItArrives) {
    SimHarness sim;  // the 64-KiB cap
    const std::string before = sim.server().stateSnapshot();
    RawConnection connection(sim.server().port());
    const std::size_t limit = 64 * 1024 * 1024;
    const auto [reply, sent] = sendChunked(connection, limit);
    EXPECT_EQ(reply.status, 413);
    EXPECT_LT(sent, limit);
    EXPECT_EQ(sim.server().stateSnapshot(), before);
    EXPECT_FALSE(sim.login("vorpa", "vorpa123").token.empty());
}

TEST(SimConnections, ChunkedBodyUnderTheCapIsServed) {
    SimHarness sim;
    RawConnection connection(sim.server().port());
    ASSERT_TRUE(connection.send(
        "POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
        "f\r\naction=loginIn&\r\n16\r\nuid=vorpa&pwd=vorpa123\r\n0\r\n\r\n"));
    const RawReply reply = connection.readReply();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.rfind("vorpa|", 0), 0u) << reply.body;
}

std::string loginRequest() {
    return postRequest(formBody("loginIn", {{"uid", "vorpa"}, {"pwd", "vorpa123"}}));
}

TEST(SimConnections, SilentConnectionsAreClosedAfterTheIdleTimeOut) {
    SimOptions options = testOptions();
    options.idleTimeout = 200ms;  // the request deadline stays 30 s
    SimHarness sim(options);
    const int port = sim.server().port();
    RawConnection silent(port);
    RawConnection kept(port);
    ASSERT_TRUE(kept.send(loginRequest()));
    ASSERT_EQ(kept.readReply().status, 200);

    // Never a byte: closed after the idle time-out, long before the request deadline.
    EXPECT_TRUE(silent.endedByServer(5s));
    // Silent after its reply: closed by the HTTP library's time-out, in whole seconds.
    EXPECT_TRUE(kept.endedByServer(5s));
    EXPECT_FALSE(sim.login("vorpa", "vorpa123").token.empty());
}

TEST(SimConnections, ConnectionsThatSendNothingCannotLockOthersOut) {
    SimOptions options = testOptions();
    options.maxConnections = 8;
    SimHarness sim(options);
    const int port = sim.server().port();
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 24; ++i) {
        silent.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(silent.back()->connected());
    }

    // Each newcomer at the cap took the place of the connection idle longest, so a real
    // request is served at once.
    RawConnection newcomer(port);
    ASSERT_TRUE(newcomer.send(loginRequest()));
    EXPECT_EQ(newcomer.readReply().status, 200);
    EXPECT_TRUE(silent.front()->endedByServer(5s));
    EXPECT_FALSE(silent.back()->readable(0ms)) << "the newest silent connection is still held";
}

TEST(SimConnections, AtTheCapANewcomerTakesThePlaceOfTheConnectionIdleLongest) {
    SimOptions options = testOptions();
    options.maxConnections = 4;
    SimHarness sim(options);
    const int port = sim.server().port();
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(held.back()->send(loginRequest()));
        ASSERT_EQ(held.back()->readReply().status, 200) << "connection " << i;
    }
    // The first connection has been idle longest once the second has been used again.
    ASSERT_TRUE(held[1]->send(loginRequest()));
    ASSERT_EQ(held[1]->readReply().status, 200);

    RawConnection newcomer(port);
    ASSERT_TRUE(newcomer.send(loginRequest()));
    EXPECT_EQ(newcomer.readReply().status, 200);
    EXPECT_TRUE(held[0]->endedByServer(5s));

    // The others keep being served.
    for (int i = 1; i < 4; ++i) {
        ASSERT_TRUE(held[i]->send(loginRequest())) << "connection " << i;
        EXPECT_EQ(held[i]->readReply().status, 200) << "connection " << i;
    }
}

// The server's end of `client`, found among this process's descriptors.
int serverSocketOf(const RawConnection& client) {
    sockaddr_storage local{};
    sockaddr_storage remote{};
    socklen_t localLength = sizeof local;
    socklen_t remoteLength = sizeof remote;
    ::getsockname(client.fd(), reinterpret_cast<sockaddr*>(&local), &localLength);
    ::getpeername(client.fd(), reinterpret_cast<sockaddr*>(&remote), &remoteLength);
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    const std::unique_ptr<DIR, CloseDir> dir(::opendir("/proc/self/fd"));
    while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr) {
        const int fd = std::atoi(entry->d_name);
        struct stat info {};
        if (fd == client.fd() || ::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) {
            continue;
        }
        sockaddr_storage mine{};
        sockaddr_storage peer{};
        socklen_t mineLength = sizeof mine;
        socklen_t peerLength = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mineLength) == 0 &&
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
            mineLength == remoteLength && peerLength == localLength &&
            std::memcmp(&mine, &remote, mineLength) == 0 &&
            std::memcmp(&peer, &local, peerLength) == 0) {
            return fd;
        }
    }
    return -1;
}

TEST(SimConnections, KeptAliveConnectionAnswersWithoutNagleDelay) {
    SimHarness sim;
    const Session vorpa = sim.login("vorpa", "vorpa123");
    RawConnection connection(sim.server().port());
    const std::string request =
        postRequest(formBody("getUserInfo", {{"uid", "vorpa"}, {"token", vorpa.token}}));
    std::vector<double> milliseconds;
    for (int i = 0; i < 50; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(connection.send(request)) << "request " << i;
        const RawReply reply = connection.readReply();
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        ASSERT_EQ(reply.status, 200) << "request " << i;
        ASSERT_NE(reply.body.find("<strong>100.00</strong>"), std::string::npos);
    }

    // Replies are pushed out at once: the server's socket has Nagle's algorithm off.
    const int serverSide = serverSocketOf(connection);
    ASSERT_GE(serverSide, 0);
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    ASSERT_EQ(::getsockopt(serverSide, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    EXPECT_NE(noDelay, 0);

    // A Nagle stall against a delayed acknowledgement costs at least 40 ms a request, on
    // every request of the connection; half that as the median leaves a wide margin for a
    // busy machine.
    std::nth_element(milliseconds.begin(), milliseconds.begin() + 25, milliseconds.end());
    EXPECT_LT(milliseconds[25], 20.0) << "median round trip in ms";
}

TEST(SimConnections, ConcurrentTransfersConserveMoney) {
    SimHarness sim;
    const Session vorpa = sim.login("vorpa", "vorpa123");
    const Session vorpa2 = sim.login("vorpa2", "vorpa456");
    const long long total = cents(sim.server(), "vorpa") + cents(sim.server(), "vorpa2");
    std::atomic<int> failed{0};
    std::atomic<long long> toVorpa2{0};
    std::atomic<long long> toVorpa{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t) {
        clients.emplace_back([&, t] {
            // Half the clients keep one connection, half open one per request.
            std::unique_ptr<RawConnection> kept;
            for (int i = 0; i < 25; ++i) {
                const bool forward = (i + t) % 2 == 0;
                const std::string body =
                    transferBody(forward ? vorpa : vorpa2, forward ? "vorpa2" : "vorpa");
                if (!kept || t % 2 == 1) {
                    kept = std::make_unique<RawConnection>(sim.server().port());
                }
                const RawReply reply =
                    kept->send(postRequest(body)) ? kept->readReply() : RawReply{};
                if (reply.status != 200) {
                    ++failed;
                } else if (reply.body == "1") {
                    ++(forward ? toVorpa2 : toVorpa);
                }
            }
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00 - toVorpa2 * 100 + toVorpa * 100);
    EXPECT_EQ(cents(sim.server(), "vorpa2"), 20'00 + toVorpa2 * 100 - toVorpa * 100);
    EXPECT_EQ(cents(sim.server(), "vorpa") + cents(sim.server(), "vorpa2"), total);
}

TEST(SimConnections, SaysWhyItCannotListen) {
    SimHarness sim;
    SimServer rival(testOptions());
    const int port = sim.server().port();
    EXPECT_EQ(rival.start("127.0.0.1", port), -1);
    EXPECT_EQ(rival.startError(), "port " + std::to_string(port) + " is already in use");
    EXPECT_EQ(rival.start("127.0.0.1", 70000), -1);
    EXPECT_NE(rival.startError().find("70000"), std::string::npos);
    ASSERT_GT(rival.start("127.0.0.1", 0), 0);
    EXPECT_EQ(rival.startError(), "");
}

}  // namespace
}  // namespace vorpa::sim::testing
