// The history window's reading thread: closing the window ends a statement of it that would
// otherwise run on, instead of waiting for it.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "app/historywindow/HistoryReader.h"
#include "history/HistoryStore.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/RawSql.h"

namespace vorpa::testing {
namespace {

using namespace std::chrono_literals;

TEST(HistoryReader, ClosingEndsAStatementThatRunsOn) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    {
        auto store = HistoryStore::open(path, {.keepDays = 0});
        ASSERT_TRUE(store->record(rental(1000, "13800000001")));
    }
    auto reader = std::make_unique<HistoryReader>(path);
    std::promise<std::int64_t> firstCount;
    reader->post([&](HistoryStore* store) { firstCount.set_value(store->count({})); });
    ASSERT_EQ(firstCount.get_future().get(), 1);

    // Once the reader has opened (and checked) the file, its rows become an endless view: the
    // next count never ends by itself (only by the statement limit, a minute).
    runSql(
        path,
        "ALTER TABLE entries RENAME TO entries_kept; CREATE VIEW entries AS "
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x AS id FROM n;");
    std::promise<void> counting;
    std::int64_t secondCount = -1;
    reader->post([&](HistoryStore* store) {
        counting.set_value();
        secondCount = store->count({});
    });
    counting.get_future().wait();

    std::promise<void> closed;
    std::thread closer([&] {
        reader.reset();
        closed.set_value();
    });
    const bool closedInTime = closed.get_future().wait_for(20s) == std::future_status::ready;
    closer.join();
    EXPECT_TRUE(closedInTime) << "closing waited for the statement";
    EXPECT_EQ(secondCount, 0);  // the count was ended, and says nothing
}

}  // namespace
}  // namespace vorpa::testing
