// Numbers an earlier run left held come back: a first run rents numbers on the board and ends
// without ending them (its program objects destroyed, as a program killed or closed with
// 关闭时释放=0 leaves them); a second run logs in, finds them offered in the main window's status
// bar and the board window ("有 N 个号码尚未结束：恢复 / 全部释放"), and 恢复 brings them back to
// the board with their time of rental and the requests already made, where their codes arrive.

#include "tests/boardwindow/HeldResumeWindowTest.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "actions/NumberActions.h"
#include "app/program/HeldOffer.h"
#include "app/widgets/HeldOfferLabel.h"
#include "board/BoardTexts.h"
#include "history/HeldNumberStore.h"
#include "history/HistoryStore.h"
#include "seam/WindowRules.h"
#include "sim/SimServer.h"
#include "tests/history/MigrationTestSupport.h"
#include "tests/support/TestSettings.h"
#include "tests/support/WiredBoard.h"
#include "util/Encoding.h"

using namespace vorpa;
using namespace std::chrono_literals;
using vorpa::testing::WiredBoard;

namespace {

constexpr int kArrivalTimeoutMs = 20000;

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// One run of the program, wired as main() wires it: the board with its window, the history
// with the offer in front of it, the offer over the main window's status bar and in the board
// window.
struct Run {
    Run(const sim::SimServer& server, const QString& folder,
        const HistoryStoreOptions& history = {.keepDays = 0})
        : wired(vorpa::testing::testSettings(
              server.baseUrl(),
              {.settingsFilePath = QFile::encodeName(folder + q("/pz.ini")).toStdString(),
               .pollWaitMs = 100})),
          store(HistoryStore::open(QFile::encodeName(folder + q("/history.db")).toStdString(),
                                   history)),
          offer(std::make_unique<HeldOffer>(*wired.board, store.get(), *store)) {
        wired.program.state.setHistory(&offer->recorder());
        wired.program.state.setHeldLedger(&offer->ledger());
        statusOffer = HeldOfferLabel::overStatusBar(*wired.program.window);
        offer->attach(statusOffer);
        offer->attach(&wired.window->heldOffer());
        wired.window->show();
    }
    ~Run() {
        wired.program.state.setHistory(nullptr);
        wired.program.state.setHeldLedger(nullptr);
        offer.reset();
    }

    const std::vector<BoardRow>& rows() { return wired.rows(); }
    bool allIn(RowState state) {
        return !rows().empty() && std::all_of(rows().begin(), rows().end(),
                                              [state](auto& r) { return r.state == state; });
    }

    WiredBoard wired;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<HeldOffer> offer;
    HeldOfferLabel* statusOffer = nullptr;
};

struct Service {
    explicit Service(std::chrono::milliseconds smsDelay) {
        sim::SimOptions options;
        options.smsDelay = smsDelay;
        options.seed = 29;
        options.maxNumbers = 20;
        server = std::make_unique<sim::SimServer>(std::move(options));
        server->start();
    }
    std::size_t held() const { return server->heldNumbers("vorpa").size(); }
    std::unique_ptr<sim::SimServer> server;
};

// The first run: rents `count` numbers on the board, waits until each has been asked a few
// times, and ends without ending them. Each number's time of rental, by number.
std::map<std::string, std::int64_t> firstRun(const Service& service, const QString& folder,
                                             int count) {
    std::map<std::string, std::int64_t> rented;
    Run run(*service.server, folder);
    if (!run.wired.logIn("vorpa", "vorpa123") ||
        !run.wired.board->rent({"1001", utf8ToLocal("微信注册"), {}}, count)) {
        return rented;
    }
    const auto askedEach = [&run, count] {
        return run.rows().size() == static_cast<std::size_t>(count) &&
               std::all_of(run.rows().begin(), run.rows().end(),
                           [](const BoardRow& r) { return r.requests >= 3; });
    };
    if (!QTest::qWaitFor(askedEach, 10000)) {
        return rented;
    }
    for (const BoardRow& row : run.rows()) {
        rented[row.number] = row.rentedAtMs;
    }
    run.offer->retire();
    return rented;
}

}  // namespace

void HeldResumeWindowTest::resumedNumbersGetTheirCodes() {
    QTemporaryDir folder;
    Service service(2500ms);
    const std::map<std::string, std::int64_t> rented = firstRun(service, folder.path(), 5);
    QCOMPARE(rented.size(), 5U);
    QCOMPARE(service.held(), 5U);

    Run second(*service.server, folder.path());
    QVERIFY(second.statusOffer != nullptr);
    QVERIFY(second.wired.logIn("vorpa", "vorpa123"));
    QTRY_VERIFY(second.statusOffer->isVisible());
    QCOMPARE(second.statusOffer->shownText(), q("有 5 个号码尚未结束：恢复 / 全部释放"));
    QVERIFY(second.wired.window->heldOffer().isVisible());
    QCOMPARE(second.wired.window->heldOffer().shownText(), second.statusOffer->shownText());

    Q_EMIT second.statusOffer->linkActivated(QStringLiteral("resume"));
    QVERIFY(!second.statusOffer->isVisible());
    QVERIFY(!second.wired.window->heldOffer().isVisible());
    QCOMPARE(second.rows().size(), 5U);
    for (const BoardRow& row : second.rows()) {
        QVERIFY(rented.contains(row.number));
        QCOMPARE(row.rentedAtMs, rented.at(row.number));
        QCOMPARE(row.state, RowState::Waiting);
        QVERIFY2(row.requests >= 3, "the requests of the first run count");
        QCOMPARE(row.project.id, std::string("1001"));
        QCOMPARE(row.project.title, utf8ToLocal("微信注册"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(second.allIn(RowState::Arrived), kArrivalTimeoutMs);
    for (const BoardRow& row : second.rows()) {
        QVERIFY(!row.code.empty());
        const auto records = second.store->page({.number = row.number}, {}, 10).rows;
        QVERIFY(std::any_of(records.begin(), records.end(), [&row](const HistoryRow& r) {
            return r.code == row.code && r.outcome == kOutcomeReleased;
        }));
    }
    QCOMPARE(service.held(), 0U);
    HeldNumberStore held(*second.store, OwnerIdentity::ofThisProcess());
    QVERIFY(held.held("vorpa", service.server->baseUrl()).empty());
}

void HeldResumeWindowTest::releaseAllEndsTheOfferedNumbers() {
    QTemporaryDir folder;
    Service service(120s);
    QCOMPARE(firstRun(service, folder.path(), 3).size(), 3U);

    Run second(*service.server, folder.path());
    QVERIFY(second.wired.logIn("vorpa", "vorpa123"));
    QTRY_COMPARE(second.statusOffer->shownText(), q("有 3 个号码尚未结束：恢复 / 全部释放"));
    Q_EMIT second.wired.window->heldOffer().linkActivated(QStringLiteral("release"));
    QTRY_VERIFY(second.allIn(RowState::Released));
    QCOMPARE(second.rows().size(), 3U);
    QCOMPARE(service.held(), 0U);
    HeldNumberStore held(*second.store, OwnerIdentity::ofThisProcess());
    QVERIFY(held.held("vorpa", service.server->baseUrl()).empty());
    QVERIFY(!second.statusOffer->isVisible());
}

void HeldResumeWindowTest::aRunningProgramsNumbersAreNotOffered() {
    QTemporaryDir folder;
    Service service(120s);
    Run first(*service.server, folder.path());
    QVERIFY(first.wired.logIn("vorpa", "vorpa123"));
    QVERIFY(first.wired.board->rent({"1001", {}, {}}, 2));
    QTRY_COMPARE(first.rows().size(), 2U);

    // A second client on the same history (another settings file): the first one still runs
    // and polls its numbers, so nothing is offered.
    Run second(*service.server, folder.path());
    QVERIFY(second.wired.logIn("vorpa", "vorpa123"));
    QCoreApplication::processEvents();
    QVERIFY(second.offer->offered().empty());
    QVERIFY(!second.statusOffer->isVisible());
    HeldNumberStore held(*second.store, OwnerIdentity::ofThisProcess());
    QCOMPARE(held.held("vorpa", service.server->baseUrl()).size(), 2U);

    // Once it has ended, the next login offers them.
    first.offer->retire();
    QVERIFY(second.wired.logIn("vorpa", "vorpa123"));
    QTRY_COMPARE(second.statusOffer->shownText(), q("有 2 个号码尚未结束：恢复 / 全部释放"));
}

void HeldResumeWindowTest::theMainWindowsNumberComesBackWithItsTriesLeft() {
    QTemporaryDir folder;
    Service service(120s);
    std::string number;
    {
        Run first(*service.server, folder.path());
        QVERIFY(first.wired.logIn("vorpa", "vorpa123"));
        // The main window's rental (what 按钮_取号 runs), then 获取短信 until the window is
        // closed in the pause after the sixth answer.
        number = requestNumber(first.wired.program.state, "1001");
        QVERIFY(!number.empty() && number == first.wired.program.state.currentNumber());
        QtMainWindow& window = *first.wired.program.window;
        QTimer look;
        look.setInterval(2);
        QObject::connect(&look, &QTimer::timeout, [&] {
            const bool pausing = QGuiApplication::overrideCursor() == nullptr;
            if (pausing &&
                window.statusText(window_rules::kMessagePart) == utf8ToLocal("等待短信 6/37")) {
                look.stop();
                window.close();
            }
        });
        look.start();
        window.findChild<QPushButton*>(q("按钮_获取短信"))->click();
        QVERIFY2(!look.isActive(), "the polling ended before its sixth request");
        first.offer->retire();
    }
    QCOMPARE(service.held(), 1U);

    Run second(*service.server, folder.path());
    QVERIFY(second.wired.logIn("vorpa", "vorpa123"));
    QTRY_COMPARE(second.statusOffer->shownText(), q("有 1 个号码尚未结束：恢复 / 全部释放"));
    Q_EMIT second.statusOffer->linkActivated(QStringLiteral("resume"));
    QCOMPARE(second.rows().size(), 1U);
    const BoardRow& row = second.rows()[0];
    QCOMPARE(row.number, number);
    QCOMPARE(row.state, RowState::Waiting);
    // 31 of its 37 tries are left.
    QCOMPARE(row.requests, 6);
    QCOMPARE(rowStateText(row), utf8ToLocal("等待短信 6/37"));
}

void HeldResumeWindowTest::aLoginDuringAMigrationIsOfferedForWhenItEnds() {
    QTemporaryDir folder;
    Service service(120s);
    // An older history, large enough to migrate in many slices, in which an earlier run left
    // two numbers of this service held.
    const std::string path = QFile::encodeName(folder.path() + q("/history.db")).toStdString();
    QCOMPARE(vorpa::testing::makeLargeSecondLayout(
                 path, std::string(VORPA_HISTORY_FIXTURES) + "/history-v2.sql"),
             std::string());
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string earlier =
        "INSERT INTO entries(kind, time, account, project, number, service) VALUES "
        "(2, 1700000000000, 'vorpa', 1, '13600000001', '" +
        service.server->baseUrl() +
        "'), "
        "(2, 1700000001000, 'vorpa', 1, '13600000002', '" +
        service.server->baseUrl() + "')";
    const int inserted = sqlite3_exec(db, earlier.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(inserted, SQLITE_OK);

    vorpa::testing::MigrationGate gate;
    gate.shutAt(40);
    Run run(*service.server, folder.path(),
            {.keepDays = 0,
             .migrationProgress = [&gate](int p) { gate.pass(p); },
             .migrationSliceRows = vorpa::testing::kSliceRows,
             .migrateInBackground = true});
    gate.awaitProgress(40);
    // Logged in and renting while the file is held mid-way: the history knows no numbers yet.
    QVERIFY(run.wired.logIn("vorpa", "vorpa123"));
    QVERIFY(run.wired.board->rent({"1001", {}, {}}, 1));
    QTRY_VERIFY(run.allIn(RowState::Waiting) && run.rows()[0].requests >= 2);
    QVERIFY(run.store->migrationPercent() >= 0);
    QVERIFY(!run.statusOffer->isVisible());

    gate.open();
    QTRY_COMPARE(run.statusOffer->shownText(), q("有 2 个号码尚未结束：恢复 / 全部释放"));
    QCOMPARE(run.wired.window->heldOffer().shownText(), run.statusOffer->shownText());
    // The number rented meanwhile is this run's: another program is not offered it.
    auto other = HistoryStore::open(path, {.keepDays = 0});
    HeldNumberStore elsewhere(*other, OwnerIdentity::ofThisProcess());
    const std::vector<HeldNumber> offered = elsewhere.unowned("vorpa", service.server->baseUrl());
    QCOMPARE(offered.size(), 2U);
    for (const HeldNumber& number : offered) {
        QVERIFY(number.number != run.rows()[0].number);
    }
    QCOMPARE(elsewhere.held("vorpa", service.server->baseUrl()).size(), 3U);
}

QTEST_MAIN(HeldResumeWindowTest)
