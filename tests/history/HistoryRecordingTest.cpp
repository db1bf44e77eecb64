// Recording on through many turns of the history's log (each copied into the file off the
// recording path): every new row is found by the text filter right after it is recorded, the
// statistics agree with what was recorded, and the log stays within its bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "history/HistoryStore.h"
#include "history/WalCheckpointer.h"
#include "tests/history/HistoryTestSupport.h"

namespace vorpa {
namespace {

using testing::rental;
using testing::sms;
using testing::TempFolder;

constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kT0 = 19'676 * kDay;

TEST(HistoryRecording, ManyTurnsOfTheLogKeepSearchAndStatisticsRight) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    auto store = HistoryStore::open(path, {.keepDays = 0});
    // About ten pages a record: some 25 turns of a 1000-page log, past its 10,000-page bound
    // were none of them copied.
    constexpr int kRentals = 1200;
    for (int i = 0; i < kRentals; ++i) {
        const std::int64_t at = kT0 + i * 60'000LL;
        const std::string number = "1" + std::to_string(3'800'000'000LL + i * 7919LL);
        const std::string code = std::to_string(100'000 + i);
        ASSERT_TRUE(store->record(rental(at, number)));
        // Waits of 0, 1 and 2 whole seconds, 400 each.
        ASSERT_TRUE(store->record(sms(at + (i % 3) * 1000 + 500, number,
                                      "【微信】验证码" + code + "，5分钟内有效。", code)));
        if (i % 97 == 0) {
            const HistoryPage found = store->page({.text = code}, {}, 10);
            ASSERT_EQ(found.rows.size(), 1u) << "code " << code;
            EXPECT_EQ(found.rows[0].number, number);
            const HistoryPage part = store->page({.text = number.substr(3, 7)}, {}, 10);
            EXPECT_TRUE(std::any_of(part.rows.begin(), part.rows.end(),
                                    [&](const HistoryRow& row) { return row.number == number; }))
                << "part of " << number;
        }
    }
    const HistoryStats stats = store->stats({});
    EXPECT_EQ(stats.all.rentals, kRentals);
    EXPECT_EQ(stats.all.codes, kRentals);
    EXPECT_EQ(stats.all.spentUnits, kRentals * std::int64_t{5000});
    EXPECT_EQ(stats.all.medianSeconds(), 1);
    EXPECT_EQ(stats.all.p90Seconds(), 2);
    EXPECT_EQ(stats.all.waits, (WaitCounts{{0, 400}, {1, 400}, {2, 400}}));

    // The log's frames are a page and a 24-byte header each, after a 32-byte file header.
    std::error_code error;
    const auto logBytes = std::filesystem::file_size(path + "-wal", error);
    ASSERT_FALSE(error);
    EXPECT_LE(logBytes, 32u + (history_schema::WalPages{}.limit + 100u) * (4096u + 24u));
    store.reset();
    EXPECT_EQ(testing::queryText(path, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace vorpa
