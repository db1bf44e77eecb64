// Every result keyword, each produced by its real cause; a refused request changes nothing.

#include <gtest/gtest.h>

#include <ostream>

#include <optional>

#include "tests/sim/SimHarness.h"
#include "tests/support/CaseName.h"

namespace vorpa::sim::testing {
namespace {

using std::chrono::milliseconds;

// Drives the server into one situation per table row and checks the keyword it answers with. For
// each row a fresh server is built with both accounts logged in, the row's setup brings about the
// cause, and a snapshot is taken before the request is sent. The reply must equal the expected
// keyword and a second snapshot must equal the first. Whatever has to change the state therefore
// belongs in the setup, and the request must be the refused call alone.
constexpr milliseconds kNever{3'600'000};  // the code stays away for the whole test

// A server with both demo accounts logged in.
struct World {
    // The 2 is the number of rentals a user may hold at once; the case for the maximum relies on
    // it. The sessions are initialised by calls on the server, so it has to exist before them.
    World(milliseconds delay, std::vector<std::string> pool)
        : sim(testOptions(delay, 2), dataWithPool(std::move(pool))),
          vorpa(sim.login("vorpa", "vorpa123")),
          vorpa2(sim.login("vorpa2", "vorpa456")) {}

    // An empty pool keeps the demo numbers, so a row lists its own only when it must know which
    // number is handed out.
    static SimData dataWithPool(std::vector<std::string> pool) {
        SimData data = demoData();
        if (!pool.empty()) {
            data.numbers = std::move(pool);
        }
        return data;
    }

    // Asks for the list until the number's SMS is in it. The outcome is not checked here: if the
    // SMS stayed away, the row would fail later on an unexpected keyword.
    void waitForSms(const Session& session, const std::string& number) {
        pollUntil(
            [&] {
                // Project id 0 lists held numbers whatever project they were rented for.
                return sim.call(session, "getRecvingInfo", {{"pid", "0"}});
            },
            [&](const Reply& list) { return smsArrived(list, number); });
    }

    // Must stay declared before the sessions: members are initialised in order of declaration, and
    // both logins go through it.
    SimHarness sim;
    Session vorpa;
    Session vorpa2;
    std::string rented;  // a number the setup rented, if any
};

// One row of the table. The setup may change the state and leave a number in the world for the
// request; the request runs after the snapshot and must change nothing.
struct KeywordCase {
    const char* name;
    std::function<void(World&)> setup;
    std::function<Reply(World&)> request;
    std::string expected;
    // With an hour's delay no SMS can arrive between the two snapshots. Rows that need an SMS set
    // a short delay and wait for it in their setup.
    milliseconds delay = kNever;
    std::vector<std::string> pool = {};  // empty: the demo pool
};

// Without this, GoogleTest would describe a failing row by its raw bytes.
void PrintTo(const KeywordCase& c, std::ostream* os) {
    *os << c.name;
}

// Well formed and part of the demo pool, so a refusal that involves it comes from the situation
// and not from the number's format.
const std::string kFreeNumber = demoData().numbers.front();

void nothing(World&) {}
// Stores the number in the world because the request is a separate function and has no other way
// to learn it.
void rentOne(World& w) {
    w.rented = w.sim.rent(w.vorpa, 1001);
}

// Rows differ from a request that would succeed in as little as possible. Where two causes could
// apply, the expected keyword also fixes which check the server makes first.
const KeywordCase kCases[] = {
    {"WrongPassword", nothing,
     [](World& w) {
         return w.sim.call("loginIn", {{"uid", "vorpa"}, {"pwd", "vorpa124"}});
     },
     "login_error"},
    {"PasswordOfAnotherAccount", nothing,
     [](World& w) {
         // This password is right for vorpa2, so the check must tie it to the account named.
         return w.sim.call("loginIn", {{"uid", "vorpa"}, {"pwd", "vorpa456"}});
     },
     "login_error"},
    {"UnknownAccount", nothing,
     [](World& w) {
         return w.sim.call("loginIn", {{"uid", "nobody"}, {"pwd", "vorpa123"}});
     },
     "login_error"},
    {"MadeUpToken", nothing,
     [](World& w) {
         return w.sim.call(Session{"vorpa", "0123456789abcdef"}, "getUserInfo");
     },
     "not_login"},
    {"TokenOfAnotherAccount", nothing,
     [](World& w) {
         // The token is live but was issued to vorpa2; a lookup that ignored the uid would accept
         // it.
         return w.sim.call(Session{"vorpa", w.vorpa2.token}, "getMobilenum", {{"pid", "1001"}});
     },
     "not_login"},
    {"EmptyLoginStateBeforeLogin", nothing,
     [](World& w) {
         // The transfer fields are valid, so the empty login is the only thing to refuse.
         return w.sim.call(Session{"", ""}, "transfer",
                           {{"transfer_amount", "1"}, {"transfer_uid", "vorpa2"}});
     },
     "not_login"},
    {"UnknownProject", nothing,
     [](World& w) {
         return w.sim.call(w.vorpa, "getMobilenum", {{"pid", "9999"}});
     },
     "not_found_project"},
    {"ProjectIdThatIsNoNumber", nothing,
     [](World& w) {
         // A project id that is not a number counts as an unknown project, whereas an empty or
         // missing one is a parameter_error.
         return w.sim.call(w.vorpa, "getMobilenum", {{"pid", "微信"}});
     },
     "not_found_project"},
    {"HoldForUnknownProject", rentOne,
     [](World& w) {
         // The number has no SMS yet, which alone would give not_receive, so this also shows that
         // the next project is checked before the arrival.
         return w.sim.call(w.vorpa, "getVcodeAndHoldMobilenum",
                           {{"mobile", w.rented}, {"next_pid", "9999"}, {"author_uid", "qemvo7"}});
     },
     "not_found_project"},
    {"ClearBlacklistOfUnknownProject", nothing,
     [](World& w) {
         return w.sim.call(w.vorpa, "clearIgnoreList", {{"pid", "42"}});
     },
     "not_found_project"},
    {"CodeForNumberNobodyHolds", nothing,
     [](World& w) {
         return w.sim.call(w.vorpa, "getVcodeAndReleaseMobile",
                           {{"mobile", kFreeNumber}, {"author_uid", "qemvo7"}});
     },
     "not_found_moblie"},
    {"ReleaseNumberOfAnotherAccount", [](World& w) { w.rented = w.sim.rent(w.vorpa2, 1001); },
     [](World& w) {
         // A number held by someone else gets the same keyword as one that nobody holds.
         return w.sim.call(w.vorpa, "cancelSMSRecv", {{"mobile", w.rented}});
     },
     "not_found_moblie"},
    {"CodeBeforeArrival", rentOne,
     [](World& w) {
         return w.sim.call(w.vorpa, "getVcodeAndReleaseMobile",
                           {{"mobile", w.rented}, {"author_uid", "qemvo7"}});
     },
     "not_receive"},
    {"HoldBeforeArrival", rentOne,
     [](World& w) {
         return w.sim.call(w.vorpa, "getVcodeAndHoldMobilenum",
                           {{"mobile", w.rented}, {"next_pid", "1002"}, {"author_uid", "qemvo7"}});
     },
     "not_receive"},
    {"ReceivingListWithNothingHeld", nothing,
     [](World& w) {
         return w.sim.call(w.vorpa, "getRecvingInfo", {{"pid", "0"}});
     },
     "no_data"},
    {"ReleaseAllWithNothingHeld", nothing,
     [](World& w) { return w.sim.call(w.vorpa, "cancelSMSRecvAll"); }, "no_data"},
    {"PoolExhausted",
     [](World& w) { w.sim.rent(w.vorpa2, 1001); },
     [](World& w) {
         // The pool has a single number and the setup gave it to vorpa2, so nothing is left to
         // rent.
         return w.sim.call(w.vorpa, "getMobilenum", {{"pid", "1001"}});
     },
     "no_data",
     kNever,
     {"13900000001"}},
    {"TransferAmountThatIsNoNumber", nothing,
     [](World& w) {
         return w.sim.call(w.vorpa, "transfer",
                           {{"transfer_amount", "abc"}, {"transfer_uid", "vorpa2"}});
     },
     "parameter_error"},
    {"EmptyProjectId", nothing,
     [](World& w) {
         return w.sim.call(w.vorpa, "getMobilenum", {{"pid", ""}});
     },
     "parameter_error"},
    {"MissingProjectField", nothing,
     [](World& w) { return w.sim.call(w.vorpa, "getMobilenum", {}); }, "parameter_error"},
    {"MalformedMobile", nothing,
     [](World& w) {
         return w.sim.call(w.vorpa, "cancelSMSRecv", {{"mobile", "12345"}});
     },
     "parameter_error"},
    {"MalformedEntryInBlacklistRequest", nothing,
     [](World& w) {
         // The first entry is valid. The unchanged snapshot shows that the list is refused as a
         // whole and not applied up to the bad entry.
         return w.sim.call(w.vorpa, "addIgnoreList",
                           {{"pid", "1001"}, {"mobiles", kFreeNumber + ",abc"}});
     },
     "parameter_error"},
    {"MaximumOfNumbersHeld",
     [](World& w) {
         // Two rentals reach the maximum of 2 set in the world, so the third, for yet another
         // project, is refused.
         w.sim.rent(w.vorpa, 1001);
         w.sim.rent(w.vorpa, 1002);
     },
     [](World& w) {
         return w.sim.call(w.vorpa, "getMobilenum", {{"pid", "1003"}});
     },
     "max_count_disable"},
    {"HoldForProjectThatBlacklistsTheNumber",
     [](World& w) {
         // Blacklisting has to come before the rental, because it also gives up the number if the
         // user holds it. The pool of one makes sure the rental gets this very number.
         w.sim.call(w.vorpa, "addIgnoreList", {{"pid", "1002"}, {"mobiles", "13900000001"}});
         rentOne(w);
         // Until the SMS is there the request would be answered with not_receive, whatever the
         // blacklist says.
         w.waitForSms(w.vorpa, w.rented);
     },
     [](World& w) {
         return w.sim.call(w.vorpa, "getVcodeAndHoldMobilenum",
                           {{"mobile", w.rented}, {"next_pid", "1002"}, {"author_uid", "qemvo7"}});
     },
     "mobile_state_error",
     milliseconds(30),
     {"13900000001"}},
    // The project list answers only the holder of a login's session cookie.
    {"ProjectListWithoutCookie", nothing, [](World& w) { return w.sim.projectList(""); },
     "not_login"},
    {"ProjectListWithMadeUpCookie", nothing,
     [](World& w) { return w.sim.projectList("vorpa_session=0123456789abcdef0123456789abcdef"); },
     "not_login"},
    {"ProjectListWithTokenAsCookie", nothing,
     [](World& w) { return w.sim.projectList("vorpa_session=" + w.vorpa.token); }, "not_login"},
    {"ProjectListWithOtherCookieOnly", nothing,
     [](World& w) {
         // Sends the value of the real session cookie under another name: everything after the "="
         // is kept, so only the name can cause the refusal.
         return w.sim.projectList("other=" + w.vorpa.cookie.substr(w.vorpa.cookie.find('=') + 1));
     },
     "not_login"},
    // Project 1009 of the demo data is switched off.
    {"RentForSwitchedOffProject", nothing,
     [](World& w) {
         return w.sim.call(w.vorpa, "getMobilenum", {{"pid", "1009"}});
     },
     "project_state_error"},
    {"HoldForSwitchedOffProject",
     [](World& w) {
         rentOne(w);
         // The arrival is awaited so that the switched-off project is the only obstacle left.
         w.waitForSms(w.vorpa, w.rented);
     },
     [](World& w) {
         return w.sim.call(w.vorpa, "getVcodeAndHoldMobilenum",
                           {{"mobile", w.rented}, {"next_pid", "1009"}, {"author_uid", "qemvo7"}});
     },
     "project_state_error", milliseconds(30)},
    // A number kept for project 1002 (接第二条) is the user's number for it already.
    {"RentWhileHoldingANumberKeptForTheProject",
     [](World& w) {
         rentOne(w);
         w.waitForSms(w.vorpa, w.rented);
         // Moves the number on to project 1002, so the request asks for a project the user already
         // has a number for.
         w.sim.call(w.vorpa, "getVcodeAndHoldMobilenum",
                    {{"mobile", w.rented}, {"next_pid", "1002"}, {"author_uid", "qemvo7"}});
     },
     [](World& w) {
         return w.sim.call(w.vorpa, "getMobilenum", {{"pid", "1002"}});
     },
     "mobile_exists", milliseconds(30)},
    {"UnknownAction", nothing, [](World& w) { return w.sim.call(w.vorpa, "deleteEverything"); },
     "unknow_error"},
    {"NoActionAtAll", nothing, [](World& w) { return w.sim.postRaw("/do.aspx", "uid=vorpa"); },
     "unknow_error"},
    {"TransferAboveBalance", nothing,
     [](World& w) {
         // One cent more than the starting balance of 100.00.
         return w.sim.call(w.vorpa, "transfer",
                           {{"transfer_amount", "100.01"}, {"transfer_uid", "vorpa2"}});
     },
     "balance_not_enough"},
    {"RentAboveBalance",
     [](World& w) {
         // Leaves 0.30 of the 100.00, less than the 0.50 a number for project 1001 costs.
         w.sim.call(w.vorpa, "transfer",
                    {{"transfer_amount", "99.70"}, {"transfer_uid", "vorpa2"}});
     },
     [](World& w) {
         return w.sim.call(w.vorpa, "getMobilenum", {{"pid", "1001"}});
     },
     "balance_not_enough"},
    {"TransferToUnknownAccount", nothing,
     [](World& w) {
         return w.sim.call(w.vorpa, "transfer",
                           {{"transfer_amount", "1"}, {"transfer_uid", "nobody"}});
     },
     "not_found_user"},
};

class KeywordTest : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(KeywordTest, RealCauseGivesKeywordAndLeavesStateAlone) {
    const KeywordCase& c = GetParam();
    World world(c.delay, c.pool);
    // An empty token would be refused as not_login, and the rows that expect that keyword would
    // then pass without their real cause.
    ASSERT_FALSE(world.vorpa.token.empty());
    c.setup(world);
    // Taken after the setup, whose rentals, transfers and blacklist entries are meant to change
    // the state.
    const std::string before = world.sim.server().stateSnapshot();
    const Reply reply = c.request(world);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, c.expected);
    EXPECT_EQ(world.sim.server().stateSnapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(SimKeywords, KeywordTest, ::testing::ValuesIn(kCases),
                         vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa::sim::testing
