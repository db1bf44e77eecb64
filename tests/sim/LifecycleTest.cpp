// Starting and stopping the server.

#include <gtest/gtest.h>

#include "tests/sim/SimHarness.h"

namespace vorpa::sim::testing {
namespace {

// Starts and stops servers on the loopback address and checks the ports they report and refuse. A
// failed start gives -1, port 0 lets the system pick a free one, and a stopped server can be
// started again with its accounts and sessions intact.
TEST(SimLifecycle, StartsOnceStopsAndStartsAgain) {
    SimServer server(testOptions());
    // Port numbers end at 65535.
    EXPECT_EQ(server.start("127.0.0.1", 70000), -1);
    const int port = server.start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    EXPECT_EQ(server.port(), port);
    EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(server.start("127.0.0.1", 0), -1);  // already serving

    // The port is taken while it serves.
    SimServer rival(testOptions());
    EXPECT_EQ(rival.start("127.0.0.1", port), -1);
    EXPECT_EQ(rival.start("not an address", 0), -1);

    server.stop();
    // A second stop must do no harm.
    server.stop();
    EXPECT_GT(server.start("127.0.0.1", 0), 0);
}

TEST(SimLifecycle, StopRightAfterStartReturns) {
    for (int i = 0; i < 20; ++i) {
        SimServer server(testOptions());
        // Nothing calls stop here: the destructor has to end a server that has barely begun to
        // serve.
        ASSERT_GT(server.start(), 0);
    }
}

TEST(SimLifecycle, StateOutlivesARestart) {
    SimHarness sim;
    const Session vorpa = sim.login("vorpa", "vorpa123");
    ASSERT_EQ(
        sim.call(vorpa, "transfer", {{"transfer_amount", "1"}, {"transfer_uid", "vorpa2"}}).body,
        "1");
    sim.server().stop();
    ASSERT_GT(sim.server().start("127.0.0.1", 0), 0);
    EXPECT_EQ(cents(sim.server(), "vorpa"), 99'00);
    EXPECT_NE(sim.call(vorpa, "getUserInfo").body.find("<strong>99.00</strong>"),
              std::string::npos);
}

}  // namespace
}  // namespace vorpa::sim::testing
