// An older history migrating while the main window is in use: its event loop runs on, its
// status bar follows the progress, and what is recorded meanwhile ends up in the file.

#include "tests/historywindow/MigrationWindowTest.h"

#include <QTimer>
#include <QtTest>
#include <string>

#include "app/mainwindow/QtMainWindow.h"
#include "app/program/MigrationWatch.h"
#include "history/HistoryStore.h"
#include "status/StatusMessage.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/history/MigrationTestSupport.h"
#include "tests/mainwindow/WindowTestSupport.h"

using vorpa::HistoryStore;
using vorpa::testing::gbk;

namespace {

std::string fixtureFile() {
    return std::string(VORPA_HISTORY_FIXTURES) + "/history-v2.sql";
}

}  // namespace

void MigrationWindowTest::theStatusBarFollowsAMigrationWhileTheWindowIsInUse() {
    vorpa::testing::TempFolder temp;
    const std::string path = temp.file("vorpa-sms/history.db");
    QCOMPARE(vorpa::testing::makeLargeSecondLayout(path, fixtureFile()), std::string());
    vorpa::QtMainWindow window;
    window.show();

    vorpa::testing::MigrationGate gate;
    gate.shutAt(40);
    auto store = HistoryStore::open(path, {.keepDays = 0,
                                           .migrationProgress = [&](int p) { gate.pass(p); },
                                           .migrationSliceRows = vorpa::testing::kSliceRows,
                                           .migrateInBackground = true});
    bool done = false;
    vorpa::MigrationWatch watch(
        *store, [&](const std::string& line) { vorpa::showStatus(window, line); },
        [&] { done = true; });
    const int held = gate.awaitProgress(40);

    // Held there, the window's event loop runs on and shows how far it is.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    QTRY_COMPARE(window.statusText(1), gbk("正在升级历史记录… " + std::to_string(held) + "%"));
    QTRY_VERIFY(ticks >= 3);
    QVERIFY(!done);

    // Recorded now, written once the file is brought forward.
    QVERIFY(store->record(vorpa::testing::rental(1800000000000, "13700000001")));
    gate.open();
    QTRY_VERIFY(done);
    QCOMPARE(window.statusText(1), gbk("历史记录升级完成"));
    QCOMPARE(store->count({.number = "13700000001"}), std::int64_t{1});
    QCOMPARE(store->count({}),
             std::int64_t{vorpa::testing::kFixtureRows + vorpa::testing::kGeneratedRows + 1});
}

void MigrationWindowTest::aMigrationThatCannotFinishSaysSo() {
    vorpa::testing::TempFolder temp;
    const std::string path = temp.file("vorpa-sms/history.db");
    QCOMPARE(vorpa::testing::makeLargeSecondLayout(path, fixtureFile()), std::string());
    vorpa::QtMainWindow window;
    window.show();

    vorpa::testing::MigrationGate gate;
    gate.shutAt(0);
    // Held as it starts; its deadline is past as soon as the gate lets it go on.
    auto store = HistoryStore::open(path, {.keepDays = 0,
                                           .migrationLimitMs = 1,
                                           .migrationProgress = [&](int p) { gate.pass(p); },
                                           .migrationSliceRows = vorpa::testing::kSliceRows,
                                           .migrateInBackground = true});
    bool done = false;
    vorpa::MigrationWatch watch(
        *store, [&](const std::string& line) { vorpa::showStatus(window, line); },
        [&] { done = true; });
    gate.awaitProgress(0);
    QVERIFY(store->record(vorpa::testing::rental(1800000000000, "13700000001")));
    gate.open();
    QTRY_VERIFY(done);
    // The record could not be written, and the user is told, not left to find out.
    QCOMPARE(window.statusText(1), gbk("历史记录未能保存"));
    QVERIFY(!store->record(vorpa::testing::rental(1800000001000, "13700000002")));
}

QTEST_MAIN(MigrationWindowTest)
