// The account commands against vorpa-sim: what a user sees after logging in as a demo account.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "account/AccountOperations.h"
#include "account/Login.h"
#include "actions/AccountActions.h"
#include "protocol/AccountReply.h"
#include "sim/SimServer.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;
using vorpa::testing::testSettings;

using testing::InMemoryWindow;

// Every test gets its own server, so balances begin afresh and a transfer in one test cannot
// affect another.
class SimAccountTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_GT(server.start(), 0); }

    // Each call gives an independent session, which lets two accounts be logged in to the one
    // server at the same time.
    std::unique_ptr<AppState> newState() {
        AppSettings settings = testSettings(
            server.baseUrl(), {.settingsFilePath = ::testing::TempDir() + "account_sim_pz.ini"});
        return std::make_unique<AppState>(std::move(settings));
    }

    // What the balance box of `state`'s account shows.
    std::string shownBalance(AppState& state) {
        // A missing or repeated box yields a text that no balanceBox() result equals, so the
        // caller's comparison fails and says why.
        InMemoryWindow window;
        showBalance(state, window);
        return window.messages.size() == 1 ? window.messages[0] : "<no single message box>";
    }

    static std::string balanceBox(const std::string& amount) {
        return gbk("当前余额为:" + amount + "元");
    }

    // The window is new on each call, so the returned status text cannot be left over from an
    // earlier transfer.
    std::string transfer(AppState& state, const std::string& amount, const std::string& to) {
        InMemoryWindow window;
        window.type(ControlId::编辑框_转帐金额, amount);
        window.type(ControlId::编辑框_对方账号, to);
        transferBalance(state, window);
        return window.statusText(1);
    }

    sim::SimServer server;
};

// 100.00 - 12.34 = 87.66 and 20.00 + 12.34 = 32.34. The result is checked twice, as each user sees
// it and in the server's own books, which count cents: 8766 and 3234.
TEST_F(SimAccountTest, TransferMovesBalanceAsTheBalanceBoxShows) {
    auto sender = newState();
    auto receiver = newState();
    ASSERT_TRUE(login(*sender, "vorpa", "vorpa123"));
    ASSERT_TRUE(login(*receiver, "vorpa2", "vorpa456"));
    // The sums below rest on these opening balances, so the test stops here if they differ.
    ASSERT_EQ(shownBalance(*sender), balanceBox("100.00"));
    ASSERT_EQ(shownBalance(*receiver), balanceBox("20.00"));

    EXPECT_EQ(transfer(*sender, "12.34", "vorpa2"), gbk("恭喜你转帐成功"));

    EXPECT_EQ(shownBalance(*sender), balanceBox("87.66"));
    EXPECT_EQ(shownBalance(*receiver), balanceBox("32.34"));
    EXPECT_EQ(server.balanceCents("vorpa"), 8766);
    EXPECT_EQ(server.balanceCents("vorpa2"), 3234);
}

TEST_F(SimAccountTest, RefusedTransfersLeaveBalancesAlone) {
    auto state = newState();
    ASSERT_TRUE(login(*state, "vorpa", "vorpa123"));

    struct Refused {
        const char* amount;
        const char* to;
    };
    // In order: one cent more than the balance, an unknown recipient, a negative amount, no
    // amount, no recipient. If -5 were accepted, it would move money from the recipient to the
    // sender.
    for (const auto& r : {Refused{"100.01", "vorpa2"}, Refused{"5", "nobody"},
                          Refused{"-5", "vorpa2"}, Refused{"", "vorpa2"}, Refused{"5", ""}}) {
        EXPECT_EQ(transfer(*state, r.amount, r.to), gbk("转帐失败")) << r.amount << " to " << r.to;
    }
    // Checked after the loop, so a single refused transfer that still took money shows up here.
    EXPECT_EQ(shownBalance(*state), balanceBox("100.00"));
    EXPECT_EQ(server.balanceCents("vorpa2"), 2000);
}

// Without a login the balance box still opens, but with nothing between its label and the unit;
// the transfer is refused and the would-be recipient keeps 2000 cents.
TEST_F(SimAccountTest, BeforeLoginNothingMoves) {
    auto state = newState();

    EXPECT_EQ(transfer(*state, "5", "vorpa2"), gbk("转帐失败"));
    EXPECT_EQ(shownBalance(*state), balanceBox(""));
    EXPECT_EQ(server.balanceCents("vorpa2"), 2000);
}

TEST_F(SimAccountTest, DownlineCheckAnswersBothWays) {
    struct Check {
        const char* user;
        const char* password;
        const char* other;
        const char* expected;
    };
    // The relation runs one way: vorpa2 is under vorpa, not the reverse. An account asking about
    // itself and one asking about an unknown name get the same negative answer.
    const Check checks[] = {
        {"vorpa", "vorpa123", "vorpa2", "对方是你的下线"},
        {"vorpa2", "vorpa456", "vorpa", "对方不是你的下线"},
        {"vorpa", "vorpa123", "vorpa", "对方不是你的下线"},
        {"vorpa", "vorpa123", "nobody", "对方不是你的下线"},
    };
    for (const auto& c : checks) {
        // Each row logs in as its own user on a new state, so no session carries over from the row
        // before.
        auto state = newState();
        ASSERT_TRUE(login(*state, c.user, c.password));
        InMemoryWindow window;
        window.type(ControlId::编辑框_对方账号, c.other);

        checkDownline(*state, window);

        EXPECT_EQ(window.statusText(1), gbk(c.expected)) << c.user << " asks about " << c.other;
    }
}

}  // namespace
}  // namespace vorpa
