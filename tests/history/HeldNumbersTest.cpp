// The numbers still held, as the history file knows them: which endings end them, the requests
// and owner a program leaves on them, claiming between programs (racing children included),
// a file of the second layout brought up to date with its open rentals still held, and what a
// program says of its numbers while its history migrates in the background.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "history/ClaimingRecorder.h"
#include "history/HeldNumberStore.h"
#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/history/MigrationTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/RawSql.h"
#include "tests/support/TestClock.h"

namespace vorpa {
namespace {

using testing::event;
using testing::rental;
using testing::sms;
using testing::TempFolder;
using testing::TestClock;

constexpr std::string_view kNumber = "13800000001";
constexpr std::string_view kService = "http://127.0.0.1:8080";

// Runs the SQL file at `file` on the SQLite file at `path` (made when missing), without the store.
void runSqlFile(const std::string& path, const std::string& file) {
    std::ifstream in(file);
    const std::string sql{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(sql.empty()) << file;
    testing::runSql(path, sql);
}

HistoryEvent rentedAt(std::int64_t timeMs, std::string number) {
    HistoryEvent e = rental(timeMs, std::move(number));
    e.service = std::string(kService);
    return e;
}

std::vector<std::string> numbersOf(const std::vector<HeldNumber>& held) {
    std::vector<std::string> numbers;
    for (const HeldNumber& h : held) {
        numbers.push_back(h.number);
    }
    return numbers;
}

// Another program on this host: the same process ID (this test's), but a start time that this
// process does not have unless `running`.
OwnerIdentity otherProgram(bool running) {
    OwnerIdentity other = OwnerIdentity::ofThisProcess();
    if (!running) {
        other.started += 1;
    }
    return other;
}

class HeldNumbersTest : public ::testing::Test {
  protected:
    std::string path() const { return temp_.file("history.db"); }
    std::unique_ptr<HistoryStore> open() { return HistoryStore::open(path(), {.keepDays = 0}); }

    TempFolder temp_;
};

// What follows a rental, and whether the number is still held after it.
struct EndingCase {
    std::string name;
    std::function<void(HistoryStore&, HeldNumberStore&)> after;
    bool held;
};

HistoryEvent withOutcome(HistoryKind kind, std::string outcome) {
    return event(kind, 2000, std::string(kNumber), std::move(outcome));
}

const EndingCase kEndings[] = {
    {"nothing", [](HistoryStore&, HeldNumberStore&) {}, true},
    {"released",
     [](HistoryStore& s, HeldNumberStore&) { s.record(withOutcome(HistoryKind::Release, "ok")); },
     false},
    {"blacklisted",
     [](HistoryStore& s, HeldNumberStore&) { s.record(withOutcome(HistoryKind::Blacklist, "ok")); },
     false},
    {"sms and released",
     [](HistoryStore& s, HeldNumberStore&) {
         s.record(sms(2000, std::string(kNumber), "code 123456", "123456"));
     },
     false},
    {"release all of the account",
     [](HistoryStore& s, HeldNumberStore&) {
         s.record(event(HistoryKind::ReleaseAll, 2000, {}, "ok"));
     },
     false},
    {"code request refused as not held",
     [](HistoryStore& s, HeldNumberStore&) {
         s.record(withOutcome(HistoryKind::Sms, "not_found_moblie"));
     },
     false},
    {"release refused as not held",
     [](HistoryStore& s, HeldNumberStore&) {
         s.record(withOutcome(HistoryKind::Release, "not_found_moblie"));
     },
     false},
    {"given up and kept rented",
     [](HistoryStore&, HeldNumberStore& h) { h.gaveUp("vorpa", kNumber); }, false},
    {"code request refused otherwise",
     [](HistoryStore& s, HeldNumberStore&) {
         s.record(withOutcome(HistoryKind::Sms, "not_login"));
     },
     true},
    {"release refused otherwise",
     [](HistoryStore& s, HeldNumberStore&) {
         s.record(withOutcome(HistoryKind::Release, "unknow_error"));
     },
     true},
    {"kept for a second sms",
     [](HistoryStore& s, HeldNumberStore&) {
         HistoryEvent kept = sms(2000, std::string(kNumber), "code 1", "1", "held");
         kept.projectId = "1002";
         kept.service = std::string(kService);
         s.record(kept);
     },
     true},
};

class HeldEndingTest : public HeldNumbersTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(HeldEndingTest, EndsTheNumberOrLeavesItHeld) {
    auto store = open();
    HeldNumberStore held(*store, OwnerIdentity::ofThisProcess());
    ASSERT_TRUE(store->record(rentedAt(1000, std::string(kNumber))));
    GetParam().after(*store, held);
    const std::vector<std::string> expected = GetParam().held
                                                  ? std::vector<std::string>{std::string(kNumber)}
                                                  : std::vector<std::string>{};
    EXPECT_EQ(numbersOf(held.held("vorpa", kService)), expected);
}

INSTANTIATE_TEST_SUITE_P(Endings, HeldEndingTest, ::testing::ValuesIn(kEndings),
                         testing::NameField());

TEST_F(HeldNumbersTest, KeepsRequestsProjectTimeAndOwnerPerNumber) {
    auto store = open();
    HeldNumberStore held(*store, OwnerIdentity::ofThisProcess());
    ASSERT_TRUE(store->record(rentedAt(1000, "13800000001")));
    ASSERT_TRUE(store->record(rentedAt(1500, "13800000002")));
    HistoryEvent elsewhere = rentedAt(1700, "13800000003");
    elsewhere.service = "https://other.example";
    ASSERT_TRUE(store->record(elsewhere));
    HistoryEvent otherAccount = rentedAt(1800, "13800000004");
    otherAccount.account = "vorpa2";
    ASSERT_TRUE(store->record(otherAccount));

    ASSERT_TRUE(held.claim("vorpa", "13800000001"));
    held.requestsMade("vorpa", "13800000001", 12);
    // Not this program's: the count is not its to write.
    held.requestsMade("vorpa", "13800000002", 7);

    const std::vector<HeldNumber> numbers = held.held("vorpa", kService);
    ASSERT_EQ(numbersOf(numbers), (std::vector<std::string>{"13800000001", "13800000002"}));
    EXPECT_EQ(numbers[0].requests, 12);
    EXPECT_TRUE(numbers[0].mine);
    EXPECT_EQ(numbers[0].projectId, "1001");
    EXPECT_EQ(numbers[0].projectTitle, "微信注册");
    EXPECT_EQ(numbers[0].price, "0.50");
    EXPECT_EQ(numbers[0].rentedAtMs, 1000);
    EXPECT_EQ(numbers[0].service, kService);
    EXPECT_EQ(numbers[1].requests, 0);
    EXPECT_FALSE(numbers[1].owned());
    EXPECT_EQ(numbersOf(held.unowned("vorpa", kService)), std::vector<std::string>{"13800000002"});
    // Every service's numbers of the account.
    EXPECT_EQ(held.held("vorpa", "").size(), 3U);
}

TEST_F(HeldNumbersTest, ARunningOwnerKeepsItsNumbersAnEndedOneLetsThemGo) {
    auto store = open();
    ASSERT_TRUE(store->record(rentedAt(1000, std::string(kNumber))));
    HeldNumberStore first(*store, otherProgram(true));
    HeldNumberStore second(*store, OwnerIdentity::ofThisProcess());
    ASSERT_TRUE(first.claim("vorpa", kNumber));

    EXPECT_FALSE(second.claim("vorpa", kNumber));
    EXPECT_TRUE(second.unowned("vorpa", kService).empty());
    const std::vector<HeldNumber> seen = second.held("vorpa", kService);
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_TRUE(seen[0].ownerLive);
    EXPECT_FALSE(seen[0].mine);
    EXPECT_EQ(seen[0].ownerPid, ::getpid());

    // The owner ends normally: its numbers are offered at once.
    first.retire();
    EXPECT_EQ(second.unowned("vorpa", kService).size(), 1U);
    EXPECT_TRUE(second.claimRow(seen[0].rowId));
    EXPECT_TRUE(second.held("vorpa", kService)[0].mine);
}

TEST_F(HeldNumbersTest, AnOwnerWhoseProcessIsGoneOwnsNothing) {
    auto store = open();
    ASSERT_TRUE(store->record(rentedAt(1000, std::string(kNumber))));
    // The same process ID with another start time: a program that ended, its ID used again.
    HeldNumberStore gone(*store, otherProgram(false));
    ASSERT_TRUE(gone.claim("vorpa", kNumber));

    HeldNumberStore me(*store, OwnerIdentity::ofThisProcess());
    EXPECT_EQ(me.unowned("vorpa", kService).size(), 1U);
    EXPECT_TRUE(me.claim("vorpa", kNumber));
}

// Three moments, each the fixed clock of one connection to the file: a heartbeat, the last
// moment it counts, and the first when it no longer does.
const TestClock atHeartbeat{100'000};
const TestClock lastLiveMoment{100'000 + kOwnerLiveMs};
const TestClock firstDeadMoment{100'000 + kOwnerLiveMs + 1};
const TestClock afterASecondHeartbeat{100'000 + 2 * kOwnerLiveMs + 1};

TEST_F(HeldNumbersTest, AnOwnerOnAnotherHostLivesByItsHeartbeat) {
    auto then = HistoryStore::open(path(), {.keepDays = 0, .clock = &atHeartbeat});
    ASSERT_TRUE(then->record(rentedAt(1000, std::string(kNumber))));
    OwnerIdentity remote = OwnerIdentity::ofThisProcess();
    remote.host = "another-host.invalid";
    HeldNumberStore there(*then, remote);
    ASSERT_TRUE(there.claim("vorpa", kNumber));

    auto stillLive = HistoryStore::open(path(), {.keepDays = 0, .clock = &lastLiveMoment});
    HeldNumberStore hereSoon(*stillLive, OwnerIdentity::ofThisProcess());
    EXPECT_TRUE(hereSoon.unowned("vorpa", kService).empty());
    EXPECT_FALSE(hereSoon.claim("vorpa", kNumber));

    // Its heartbeat at the last moment keeps it for another while.
    HeldNumberStore thereAgain(*stillLive, remote);
    thereAgain.heartbeat();
    auto later = HistoryStore::open(path(), {.keepDays = 0, .clock = &firstDeadMoment});
    HeldNumberStore hereLater(*later, OwnerIdentity::ofThisProcess());
    EXPECT_TRUE(hereLater.unowned("vorpa", kService).empty());

    auto gone = HistoryStore::open(path(), {.keepDays = 0, .clock = &afterASecondHeartbeat});
    HeldNumberStore hereLast(*gone, OwnerIdentity::ofThisProcess());
    EXPECT_EQ(hereLast.unowned("vorpa", kService).size(), 1U);
    EXPECT_TRUE(hereLast.claim("vorpa", kNumber));
}

TEST_F(HeldNumbersTest, TwoProgramsClaimingAtOnceNeverShareANumber) {
    constexpr int kNumbers = 40;
    {
        auto store = open();
        for (int i = 0; i < kNumbers; ++i) {
            ASSERT_TRUE(store->record(rentedAt(1000 + i, "138000001" + std::to_string(10 + i))));
        }
    }
    // Each child claims every number it is offered and writes down what it got.
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = open();
            HeldNumberStore me(*store, OwnerIdentity::ofThisProcess());
            std::ofstream got(temp_.file("got-" + std::to_string(c)));
            for (const HeldNumber& offered : me.unowned("vorpa", kService)) {
                if (me.claimRow(offered.rowId)) {
                    got << offered.number << "\n";
                }
            }
            got.close();
            // Still running while the other child claims: wait for the parent's word.
            while (!std::filesystem::exists(temp_.file("done"))) {
                ::usleep(1000);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    const auto lines = [this](int c) {
        std::ifstream in(temp_.file("got-" + std::to_string(c)));
        std::vector<std::string> numbers;
        for (std::string line; std::getline(in, line);) {
            numbers.push_back(line);
        }
        return numbers;
    };
    // Both lists are written once both children have had their turn (the files close first).
    std::set<std::string> all;
    std::size_t total = 0;
    for (int tries = 0; tries < 20000 && total < kNumbers; ++tries) {
        all.clear();
        total = 0;
        for (int c = 0; c < 2; ++c) {
            const auto numbers = lines(c);
            all.insert(numbers.begin(), numbers.end());
            total += numbers.size();
        }
        ::usleep(1000);
    }
    std::ofstream(temp_.file("done")) << "done";
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(total, static_cast<std::size_t>(kNumbers));
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kNumbers));
}

TEST_F(HeldNumbersTest, ASecondLayoutFileKeepsItsOpenRentalsHeld) {
    std::filesystem::create_directories(temp_.path());
    runSqlFile(path(), std::string(VORPA_HISTORY_FIXTURES) + "/history-v2-held.sql");
    auto store = open();
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Ready);
    EXPECT_EQ(testing::queryText(path(), "PRAGMA user_version"),
              std::to_string(history_schema::kCurrentVersion));
    HeldNumberStore held(*store, OwnerIdentity::ofThisProcess());
    // The second layout kept no service address: every service's numbers of the account.
    const std::vector<HeldNumber> numbers = held.held("vorpa", "");
    ASSERT_EQ(numbersOf(numbers), std::vector<std::string>{"13800000001"});
    EXPECT_EQ(numbers[0].requests, 0);
    EXPECT_FALSE(numbers[0].owned());
    EXPECT_EQ(numbers[0].projectTitle, "微信注册");
    EXPECT_TRUE(held.claim("vorpa", "13800000001"));
    held.requestsMade("vorpa", "13800000001", 3);
    EXPECT_EQ(held.held("vorpa", "")[0].requests, 3);
}

// A program that rents while its older history migrates: its records wait until the file is
// brought forward, and what it says of their numbers (claimed, asked so often, given up) waits
// behind them, so that no other program is offered a number it polls.
TEST_F(HeldNumbersTest, WhatAProgramSaysOfItsNumbersDuringAMigrationFollowsTheirRecords) {
    ASSERT_EQ(testing::makeLargeSecondLayout(
                  path(), std::string(VORPA_HISTORY_FIXTURES) + "/history-v2.sql"),
              std::string());
    {
        testing::MigrationGate gate;
        gate.shutAt(40);
        auto store = HistoryStore::open(path(), {.keepDays = 0,
                                                 .migrationProgress = [&](int p) { gate.pass(p); },
                                                 .migrationSliceRows = testing::kSliceRows,
                                                 .migrateInBackground = true});
        gate.awaitProgress(40);
        ASSERT_GE(store->migrationPercent(), 0);
        HeldNumberStore running(*store, OwnerIdentity::ofThisProcess());
        ClaimingRecorder recorder(*store, running);
        ASSERT_TRUE(recorder.record(rentedAt(1800000000000, "13800000001")));
        running.requestsMade("vorpa", "13800000001", 5);
        ASSERT_TRUE(recorder.record(rentedAt(1800000001000, "13800000002")));
        running.gaveUp("vorpa", "13800000002");
        gate.open();
        // The store lets the migration finish before it goes: what waited is written.
    }
    auto store = open();
    HeldNumberStore other(*store, OwnerIdentity::ofThisProcess());
    const std::vector<HeldNumber> held = other.held("vorpa", kService);
    ASSERT_EQ(numbersOf(held), std::vector<std::string>{"13800000001"});
    EXPECT_TRUE(held[0].ownerLive) << "the renting program owns it";
    EXPECT_FALSE(held[0].mine);
    EXPECT_EQ(held[0].requests, 5);
    EXPECT_TRUE(other.unowned("vorpa", kService).empty());
    EXPECT_FALSE(other.claim("vorpa", "13800000001"));
}

}  // namespace
}  // namespace vorpa
