// vorpa-cli on a history file made to act against it: a trigger or another object the program
// does not make moves the file aside before it can run, and a statement that runs on is ended
// by SIGTERM, so every command ends.

#include <signal.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"
#include "tests/support/RawSql.h"

namespace vorpa::testing {
namespace {

// An insert that never ends: the trigger counts an endless sequence after every new row.
const std::string kLoopingTrigger =
    "CREATE TRIGGER spin AFTER INSERT ON entries BEGIN SELECT (WITH RECURSIVE n(x) AS "
    "(SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n); END;";
// A delete that takes every row with it (pruning deletes the old ones on opening).
const std::string kDeleteTrigger =
    "CREATE TRIGGER wipe AFTER DELETE ON entries BEGIN DELETE FROM entries; END;";

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<std::string> brokenFiles(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("history.db.broken-")) {
            paths.push_back(entry.path().string());
        }
    }
    return paths;
}

class CliHistoryGuard : public ::testing::Test {
  protected:
    void SetUp() override {
        env = {{"HOME", home.path()},
               {"XDG_STATE_HOME", home.file("state")},
               {"XDG_DATA_HOME", home.file("data")},
               {"VORPA_SERVICE_URL", service.baseUrl()},
               {"LANG", "C.UTF-8"}};
        // A history of three rows, one of them old enough to be pruned at the next start.
        auto store = HistoryStore::open(historyFile(), {.keepDays = 0});
        ASSERT_TRUE(store->record(rental(1000, "13800000001")));
        ASSERT_TRUE(store->record(rental(nowMs() - 2000, "13800000002")));
        ASSERT_TRUE(store->record(rental(nowMs() - 1000, "13800000003")));
    }
    std::string folder() const { return home.file("data/vorpa-sms"); }
    std::string historyFile() const { return folder() + "/history.db"; }
    std::string rowIds(const std::string& path) const {
        return queryText(path, "SELECT group_concat(id) FROM entries");
    }

    TempFolder home;
    FakeService service;
    Environment env;
};

struct ForeignFileCase {
    std::string name;
    std::string trigger;
    std::vector<std::string> command;
    std::string input;
};

void PrintTo(const ForeignFileCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHistoryForeignFile : public CliHistoryGuard,
                              public ::testing::WithParamInterface<ForeignFileCase> {};

TEST_P(CliHistoryForeignFile, IsMovedAsideWithEveryRowAndTheCommandEnds) {
    service.replyAlways("vorpa|T0KEN");
    runSql(historyFile(), GetParam().trigger);
    const std::string rows = rowIds(historyFile());
    ASSERT_EQ(rows, "1,2,3");

    CliProcess process(GetParam().command, env, GetParam().input);
    // A trigger that ran would keep it busy far beyond this.
    const CliResult r = process.finish(30s);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "历史记录文件已损坏，已另存为 history.db.broken-")) << r.err;
    const auto broken = brokenFiles(folder());
    ASSERT_EQ(broken.size(), 1U);
    EXPECT_EQ(rowIds(broken[0]), rows);  // nothing deleted, nothing pruned
    // The new file holds the program's own triggers only.
    EXPECT_EQ(queryText(historyFile(),
                        "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                        "('spin', 'wipe')"),
              "0");
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliHistoryForeignFile,
    ::testing::Values(
        ForeignFileCase{"LoginWithLoopingTrigger", kLoopingTrigger, {"login", "vorpa"}, "pw\n"},
        ForeignFileCase{"HistoryWithLoopingTrigger", kLoopingTrigger, {"history"}, ""},
        ForeignFileCase{"LoginWithDeleteTrigger", kDeleteTrigger, {"login", "vorpa"}, "pw\n"},
        ForeignFileCase{"HistoryWithDeleteTrigger", kDeleteTrigger, {"history", "--json"}, ""}),
    NameField());

TEST_F(CliHistoryGuard, SigtermEndsAStatementThatRunsOn) {
    // The file is the program's own when vorpa-cli opens it; the trigger comes while the login
    // is on the wire, so the login's record is a statement that never ends by itself.
    std::promise<void> triggerPlanted;
    service.respond([&](const std::string&) {
        runSql(historyFile(), kLoopingTrigger);
        triggerPlanted.set_value();
        return FakeService::Reply{"vorpa|T0KEN"};
    });
    CliProcess process({"login", "vorpa"}, env, "pw\n");
    triggerPlanted.get_future().wait();
    process.signal(SIGTERM);
    // The statement's own limit is a minute: only the signal ends it within this bound.
    const CliResult r = process.finish(30s);
    ASSERT_EQ(r.exitStatus, 130) << r.err;
    EXPECT_TRUE(contains(r.err, "已中断")) << r.err;
    // The old row was pruned on opening; the login's record was rolled back whole.
    EXPECT_EQ(rowIds(historyFile()), "2,3");
}

}  // namespace
}  // namespace vorpa::testing
