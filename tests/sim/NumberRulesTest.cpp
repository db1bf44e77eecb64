// The rules of renting: blacklists, refunds, holding for a second SMS, the maximum of numbers
// held, and many clients renting at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "tests/sim/SimHarness.h"
#include "tests/support/TestText.h"

namespace vorpa::sim::testing {
namespace {

using std::chrono::milliseconds;

// Plays through the life of rented numbers and checks who may get which number and what it costs.
// Tests rent through the harness, move the number on with further calls, and compare replies, held
// numbers and balances in cents. The SMS delay chosen at the start decides the course: an hour
// means that each release comes before the SMS, a few milliseconds let it arrive, and the test
// then polls for it. Some tests also shrink the pool to two numbers, so that the next number can
// be foretold.
constexpr milliseconds kNever{3'600'000};
const std::string kFirst = "13900000001";
const std::string kSecond = "13900000002";

// With only two numbers, holding or blacklisting one leaves the other as the only possible result
// of a rental.
SimData twoNumbers() {
    SimData data = demoData();
    data.numbers = {kFirst, kSecond};
    return data;
}

// Stop condition for polling: true once the reply is anything other than not_receive, which
// includes error keywords, so callers still have to check the text.
bool notReceive(const Reply& reply) {
    return reply.body != "not_receive";
}

void waitForSms(SimHarness& sim, const Session& session, const std::string& number) {
    const Reply list = pollUntil(
        [&] {
            return sim.call(session, "getRecvingInfo", {{"pid", "0"}});
        },
        [&](const Reply& reply) { return smsArrived(reply, number); });
    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
    // failed but runs on.
    ASSERT_TRUE(smsArrived(list, number));
}

TEST(SimNumberRules, BlacklistedNumberNeverComesBackForThatUserAndProject) {
    SimHarness sim(testOptions(kNever), twoNumbers());
    const Session vorpa = sim.login("vorpa", "vorpa123");
    const Session vorpa2 = sim.login("vorpa2", "vorpa456");

    const std::string bad = sim.rent(vorpa, 1001);
    // The server may hand out either number first, so the test works out the other one instead of
    // assuming an order.
    const std::string good = bad == kFirst ? kSecond : kFirst;
    ASSERT_TRUE(bad == kFirst || bad == kSecond) << bad;
    EXPECT_EQ(sim.call(vorpa, "addIgnoreList", {{"pid", "1001"}, {"mobiles", bad}}).body, "1");
    EXPECT_TRUE(sim.server().heldNumbers("vorpa").empty());
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00);  // released before its SMS: refunded
    // The reply counts newly added numbers, so a repeat gives 0.
    EXPECT_EQ(sim.call(vorpa, "addIgnoreList", {{"pid", "1001"}, {"mobiles", bad}}).body, "0");

    // Ten rounds make it unlikely that the blacklisted number stays away by mere chance.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(sim.rent(vorpa, 1001), good);
        ASSERT_EQ(sim.call(vorpa, "cancelSMSRecv", {{"mobile", good}}).body, "1");
    }
    ASSERT_EQ(sim.rent(vorpa, 1001), good);
    // One number is held and the other blacklisted, so none is left for this project.
    EXPECT_EQ(sim.call(vorpa, "getMobilenum", {{"pid", "1001"}}).body, "no_data");

    // The blacklist belongs to one project and one user.
    EXPECT_EQ(sim.rent(vorpa, 1002), bad);
    EXPECT_EQ(sim.call(vorpa, "cancelSMSRecv", {{"mobile", bad}}).body, "1");
    EXPECT_EQ(sim.rent(vorpa2, 1001), bad);
    EXPECT_EQ(sim.call(vorpa2, "cancelSMSRecv", {{"mobile", bad}}).body, "1");

    // Cleared, the number can come back.
    EXPECT_EQ(sim.call(vorpa, "clearIgnoreList", {{"pid", "1001"}}).body, "1");
    EXPECT_EQ(sim.call(vorpa, "clearIgnoreList", {{"pid", "1001"}}).body, "0");
    EXPECT_EQ(sim.rent(vorpa, 1001), bad);

    // Several numbers at once, comma-separated; each one is counted once.
    EXPECT_EQ(sim.call(vorpa, "addIgnoreList",
                       {{"pid", "1003"}, {"mobiles", kFirst + "," + kSecond + "," + kFirst}})
                  .body,
              "2");
    // Both numbers were held for project 1001 and blacklisted for 1003: blacklisting gives up a
    // held number whatever project it was rented for.
    EXPECT_TRUE(sim.server().heldNumbers("vorpa").empty());
    EXPECT_EQ(sim.call(vorpa, "clearIgnoreList", {{"pid", "1003"}}).body, "2");

    // A number the service never gave out is not counted and leaves no trace.
    const std::string before = sim.server().stateSnapshot();
    // This number is not in the pool of two.
    EXPECT_EQ(sim.call(vorpa, "addIgnoreList", {{"pid", "1004"}, {"mobiles", "13000000000"}}).body,
              "0");
    EXPECT_EQ(sim.server().stateSnapshot(), before);
}

TEST(SimNumberRules, ReleaseBeforeTheSmsRefundsThePrice) {
    SimHarness sim(testOptions(kNever));
    const Session vorpa = sim.login("vorpa", "vorpa123");
    const std::string one = sim.rent(vorpa, 1001);
    sim.rent(vorpa, 1002);
    sim.rent(vorpa, 1005);
    // Prices are charged on renting: 10000 - 50 - 60 - 45 leaves 9845 cents.
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00 - 50 - 60 - 45);
    EXPECT_EQ(sim.call(vorpa, "cancelSMSRecv", {{"mobile", one}}).body, "1");
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00 - 60 - 45);
    // Two numbers are still held, so the 1 reports success and is not a count.
    EXPECT_EQ(sim.call(vorpa, "cancelSMSRecvAll").body, "1");
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00);
}

TEST(SimNumberRules, ReleaseAfterTheSmsCameKeepsThePrice) {
    SimHarness sim(testOptions(milliseconds(30)));
    const Session vorpa = sim.login("vorpa", "vorpa123");
    const std::string number = sim.rent(vorpa, 1002);
    waitForSms(sim, vorpa, number);
    EXPECT_EQ(sim.call(vorpa, "cancelSMSRecv", {{"mobile", number}}).body, "1");
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00 - 60);
}

// While a number is kept for a project, renting for that project answers mobile_exists; other
// projects rent as usual, and once the kept number is given back the project rents again.
TEST(SimNumberRules, KeptNumberStandsForItsProjectUntilGivenBack) {
    SimHarness sim(testOptions(milliseconds(30)));
    const Session vorpa = sim.login("vorpa", "vorpa123");
    const std::string number = sim.rent(vorpa, 1001);
    waitForSms(sim, vorpa, number);
    const Reply kept =
        sim.call(vorpa, "getVcodeAndHoldMobilenum",
                 {{"mobile", number}, {"next_pid", "1002"}, {"author_uid", "qemvo7"}});
    // The SMS has already been seen, so a single request must succeed; without the hold the next
    // check would mean nothing.
    ASSERT_NE(kept.body, "not_receive");
    EXPECT_EQ(sim.call(vorpa, "getMobilenum", {{"pid", "1002"}}).body, "mobile_exists");
    const Session vorpa2 = sim.login("vorpa2", "vorpa456");
    EXPECT_TRUE(isMobileNumber(sim.rent(vorpa2, 1002)));  // another user is not concerned
    EXPECT_TRUE(isMobileNumber(sim.rent(vorpa, 1003)));
    // The number was rented for 1001 but now stands for 1002, and releasing it is what frees 1002.
    EXPECT_EQ(sim.call(vorpa, "cancelSMSRecv", {{"mobile", number}}).body, "1");
    EXPECT_TRUE(isMobileNumber(sim.rent(vorpa, 1002)));
}

// A switched-off project is listed with "State":0, and only renting for it is refused.
TEST(SimNumberRules, SwitchedOffProjectIsListedButNotRented) {
    SimData data = demoData();
    // The trailing false switches project 8 off; project 7 leaves that field at its default and
    // can be rented.
    data.projects = {{7, 10, "开", "", ""}, {8, 10, "关", "", "", false}};
    SimHarness sim(testOptions(), data);
    const Session vorpa = sim.login("vorpa", "vorpa123");
    const Reply list = sim.projectList(vorpa.cookie);
    EXPECT_NE(list.body.find("\"ID\":7,"), std::string::npos) << list.body;
    EXPECT_NE(list.body.find("\"Title\":\"关\",\"Note\":\"\",\"State\":0}"), std::string::npos)
        << list.body;
    EXPECT_EQ(sim.call(vorpa, "getMobilenum", {{"pid", "8"}}).body, "project_state_error");
    EXPECT_TRUE(isMobileNumber(sim.rent(vorpa, 7)));
    // Blacklists still work for a switched-off project, both adding and clearing.
    EXPECT_EQ(sim.call(vorpa, "addIgnoreList", {{"pid", "8"}, {"mobiles", data.numbers[0]}}).body,
              "1");
    EXPECT_EQ(sim.call(vorpa, "clearIgnoreList", {{"pid", "8"}}).body, "1");
}

TEST(SimNumberRules, HoldKeepsTheNumberForFurtherProjectsEachCharged) {
    SimHarness sim(testOptions(milliseconds(40)));
    const Session vorpa = sim.login("vorpa", "vorpa123");
    const std::string number = sim.rent(vorpa, 1004);
    // Repeats the hold until the SMS is there. Attempts answered with not_receive cost nothing, so
    // polling does not disturb the balances checked below.
    const auto hold = [&](const char* next) {
        return pollUntil(
            [&] {
                return sim.call(vorpa, "getVcodeAndHoldMobilenum",
                                {{"mobile", number}, {"next_pid", next}, {"author_uid", "qemvo7"}});
            },
            notReceive);
    };
    // The reply carries the SMS of the project the number was held for until now, here 1004, not
    // of the next one.
    EXPECT_NE(hold("1002").body.find("QQ"), std::string::npos);
    // 30 cents for project 1004 and 60 for 1002, charged as soon as the number is kept for it.
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00 - 30 - 60);
    const Reply list = sim.call(vorpa, "getRecvingInfo", {{"pid", "1002"}});
    // The list comes in GBK, so the title has to be converted before comparing; the SMS texts in
    // this test are matched unconverted.
    EXPECT_EQ(list.body.rfind(number + "|1002|" + gbk("支付宝") + "|", 0), 0u) << list.body;
    EXPECT_EQ(sim.call(vorpa, "getRecvingInfo", {{"pid", "1004"}}).body, "no_data");

    EXPECT_NE(hold("1003").body.find("支付宝"), std::string::npos);
    const Reply last = pollUntil(
        [&] {
            return sim.call(vorpa, "getVcodeAndReleaseMobile",
                            {{"mobile", number}, {"author_uid", "qemvo7"}});
        },
        notReceive);
    EXPECT_NE(last.body.find("淘宝"), std::string::npos) << last.body;
    // Releasing after the last SMS refunds nothing: 10000 - 30 - 60 - 40 leaves 9870 cents.
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00 - 30 - 60 - 40);
    EXPECT_TRUE(sim.server().heldNumbers("vorpa").empty());
}

TEST(SimNumberRules, MaximumCountsPerUserAndFreesWithARelease) {
    SimHarness sim(testOptions(kNever, 3));
    const Session vorpa = sim.login("vorpa", "vorpa123");
    const Session vorpa2 = sim.login("vorpa2", "vorpa456");
    std::vector<std::string> held;
    for (int pid : {1001, 1002, 1003}) {
        held.push_back(sim.rent(vorpa, pid));
    }
    // Project 1001 is already among the three held, yet the answer names the maximum and not an
    // existing number.
    EXPECT_EQ(sim.call(vorpa, "getMobilenum", {{"pid", "1001"}}).body, "max_count_disable");
    EXPECT_TRUE(isMobileNumber(sim.rent(vorpa2, 1001)));
    EXPECT_EQ(sim.call(vorpa, "cancelSMSRecv", {{"mobile", held[1]}}).body, "1");
    // A second number for project 1001 is allowed as long as the maximum leaves room.
    EXPECT_TRUE(isMobileNumber(sim.rent(vorpa, 1001)));
    EXPECT_EQ(sim.server().heldNumbers("vorpa").size(), 3u);
}

TEST(SimNumberRules, ConcurrentClientsNeverShareANumberAndBalancesAddUp) {
    // Each account has two clients of 15 rentals, at most 30 numbers, so the maximum of 40 is
    // never reached. Even without refunds 30 rentals cost 15.00, which vorpa2's 20.00 covers.
    SimHarness sim(testOptions(kNever, 40));
    const Session sessions[] = {sim.login("vorpa", "vorpa123"), sim.login("vorpa2", "vorpa456")};
    std::atomic<int> rented{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i) {
        // The session is bound by reference when the thread is created, because i changes
        // afterwards. The array outlives the threads, as they are joined below.
        clients.emplace_back([&sim, &rented, &session = sessions[i % 2]] {
            for (int round = 0; round < 15; ++round) {
                rented += isMobileNumber(sim.rent(session, 1001)) ? 1 : 0;
                // True in rounds 4, 9 and 14. It gives up the numbers of the whole account,
                // including those the other client has just rented.
                if (round % 5 == 4) {
                    sim.call(session, "cancelSMSRecvAll");
                }
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    const auto mine = sim.server().heldNumbers("vorpa");
    const auto theirs = sim.server().heldNumbers("vorpa2");
    std::set<std::string> all(mine.begin(), mine.end());
    all.insert(theirs.begin(), theirs.end());
    // A number held by both accounts would enter the set once and make it smaller than the sum.
    EXPECT_EQ(all.size(), mine.size() + theirs.size());
    // Of 60 attempts at least 40 must succeed, so the checks cannot pass on a run where hardly
    // anything was rented.
    EXPECT_GE(rented.load(), 40);
    // Every release came before its SMS and was refunded: what is held is what was paid.
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00 - 50 * static_cast<long long>(mine.size()));
    EXPECT_EQ(cents(sim.server(), "vorpa2"), 20'00 - 50 * static_cast<long long>(theirs.size()));
}

}  // namespace
}  // namespace vorpa::sim::testing
