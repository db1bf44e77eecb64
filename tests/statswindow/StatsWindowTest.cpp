// The statistics window in a real window (offscreen) over a real history file.

#include "tests/statswindow/StatsWindowTest.h"

#include <sys/stat.h>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <memory>
#include <string>

#include "app/statswindow/StatsCharts.h"
#include "app/statswindow/StatsWindow.h"
#include "history/HistoryStore.h"
#include "tests/support/TestClock.h"

using namespace vorpa;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs StatsWindow on a history database filled through HistoryStore and compares what its widgets
// show with figures worked out from the records. Fixture writes a common set of records first,
// then opens the window on the same path with a clock the test controls. Figures and charts arrive
// asynchronously, so a test creates its QSignalSpy before the action and waits for the signal, or
// polls with QTRY macros when a change check has to find the record. Widgets are looked up by
// object name, and table rows are compared as joined display text.
constexpr std::int64_t kSecondMs = 1000;

// The day the window's clock stands on.
QDate today() {
    // A fixed date keeps the axis labels and the day offsets the same on whatever day the tests
    // run.
    return {2026, 3, 15};
}

// 10:00 local time `daysAgo` days before today, plus `minutes`.
std::int64_t at(int daysAgo, int minutes = 0) {
    // The days are subtracted on the calendar date before the time is set, so the result is 10:00
    // local time even when a daylight-saving change lies between.
    return QDateTime(today().addDays(-daysAgo), QTime(10, 0)).toMSecsSinceEpoch() +
           std::int64_t(minutes) * 60 * kSecondMs;
}

HistoryEvent rental(std::int64_t timeMs, const std::string& number, const std::string& projectId,
                    const std::string& title, const std::string& price,
                    const std::string& account = "vorpa") {
    HistoryEvent e;
    e.kind = HistoryKind::Rental;
    e.timeMs = timeMs;
    e.account = account;
    e.number = number;
    e.projectId = projectId;
    e.projectTitle = title;
    e.price = price;
    return e;
}

HistoryEvent sms(std::int64_t timeMs, const std::string& number) {
    HistoryEvent e;
    e.kind = HistoryKind::Sms;
    e.timeMs = timeMs;
    e.number = number;
    // Project, price and account stay unset here, so the number is what ties the message to its
    // rental.
    e.sms = "【验证】您的验证码是 246810";
    e.code = "246810";
    e.outcome = std::string(kOutcomeReleased);
    return e;
}

HistoryEvent release(std::int64_t timeMs, const std::string& number) {
    HistoryEvent e;
    e.kind = HistoryKind::Release;
    e.timeMs = timeMs;
    e.number = number;
    return e;
}

// 1001 微信注册 (0.50): codes after 20, 30, 40 and 50 s on days 1, 2, 3 and 5 ago, one after
// 38 s today and one given back today. 1002 淘宝 (1.00), 10 days ago: a code after 90 s, one
// given back. 1003 抖音 (0.80) of another account, 40 days ago: a code after 10 s.
void writeFixture(HistoryStore& store) {
    int n = 0;
    auto rentWith = [&](std::int64_t time, const char* id, const char* title, const char* price,
                        int waitSeconds, const char* account = "vorpa") {
        // Each call takes a fresh number, from 13800000001 upwards, so a message or release pairs
        // with its own rental and not with another one of the same project.
        const std::string number = std::to_string(13800000000LL + ++n);
        QVERIFY(store.record(rental(time, number, id, title, price, account)));
        // A wait of 0 means that no code came: the number is given back after 60 s instead.
        QVERIFY(store.record(waitSeconds > 0 ? sms(time + waitSeconds * kSecondMs, number)
                                             : release(time + 60 * kSecondMs, number)));
    };
    rentWith(at(1), "1001", "微信注册", "0.50", 20);
    rentWith(at(2), "1001", "微信注册", "0.50", 30);
    rentWith(at(3), "1001", "微信注册", "0.50", 40);
    rentWith(at(5), "1001", "微信注册", "0.50", 50);
    // 600 minutes before 10:00 is 00:00, the first moment of today, which the Today period must
    // still include.
    rentWith(at(0, -600), "1001", "微信注册", "0.50", 38);
    rentWith(at(0, -590), "1001", "微信注册", "0.50", 0);
    rentWith(at(10), "1002", "淘宝", "1.00", 90);
    rentWith(at(10, 1), "1002", "淘宝", "1.00", 0);
    // Being 40 days old, this rental stays out of the 30-day tables and appears only under the All
    // period.
    rentWith(at(40), "1003", "抖音", "0.80", 10, "other");
}

// Members are destroyed in reverse order, so the window goes before the clock it points to, the
// store and the folder with the database. Keep that order when adding members.
struct Fixture {
    // The last millisecond of today.
    vorpa::testing::TestClock clock{QDateTime(today(), QTime(23, 59, 59, 999)).toMSecsSinceEpoch()};
    QTemporaryDir folder;
    std::string path = folder.filePath(u"history.db"_s).toStdString();
    std::unique_ptr<HistoryStore> store = HistoryStore::open(path, {.keepDays = 0});
    std::unique_ptr<StatsWindow> window;

    Fixture() {
        // The records are written before the window exists, so its first figures already include
        // them.
        writeFixture(*store);
        window = std::make_unique<StatsWindow>(
            StatsWindowOptions{.path = path, .changeCheckMs = 50, .clock = &clock});
    }
    // Shows the window and waits for its first figures (and charts).
    bool showAndWait() {
        // The spy is connected before show(), so the signal cannot be missed; the result is false
        // if no charts arrive within 10 s.
        QSignalSpy charts(window.get(), &StatsWindow::chartsShown);
        window->show();
        return charts.wait(10000);
    }
    QTableView& table() { return *window->findChild<QTableView*>(u"表格_统计"_s); }
    // The shown table, row by row, the cells joined by " | ".
    QStringList rows() {
        // Reading goes through the model the view itself uses, so the lines come in the order the
        // user sees, sorting included.
        QStringList lines;
        QAbstractItemModel* model = table().model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c) {
                cells << model->index(r, c).data().toString();
            }
            lines << cells.join(u" | "_s);
        }
        return lines;
    }
    QChart& chart(const QString& name) { return *window->findChild<QChartView*>(name)->chart(); }
};

// The bars of a chart's only set, and their labels.
QList<qreal> bars(QChart& chart) {
    // A chart without a series gives an empty list. Otherwise the first series must be a
    // QBarSeries, since the cast is unchecked.
    const auto series = chart.series();
    if (series.isEmpty()) {
        return {};
    }
    const auto sets = static_cast<QBarSeries*>(series.front())->barSets();
    QList<qreal> values;
    for (int i = 0; i < sets.front()->count(); ++i) {
        values << sets.front()->at(i);
    }
    return values;
}

QStringList labels(QChart& chart) {
    const auto axes = chart.axes(Qt::Horizontal);
    if (axes.isEmpty()) {
        return {};
    }
    // The charts have two kinds of horizontal axis, each with its own call for the labels;
    // whatever is not a QCategoryAxis is taken to be a QBarCategoryAxis.
    if (auto* days = qobject_cast<QCategoryAxis*>(axes.front())) {
        return days->categoriesLabels();
    }
    return static_cast<QBarCategoryAxis*>(axes.front())->categories();
}

// Five codes from six rentals make 83%. The waits are 20, 30, 38, 40 and 50 s, so the median is 38
// s and the 90% time 50 s. The rental given back costs nothing: 5 × 0.50 = 2.50, or 0.50 per code.
const QString kWechat30 = u"1001 | 微信注册 | 6 | 5 | 83% | 0:38 | 0:50 | 2.50 | 0.50"_s;
const QString kTaobao = u"1002 | 淘宝 | 2 | 1 | 50% | 1:30 | 1:30 | 1.00 | 1.00"_s;

}  // namespace

void StatsWindowTest::showsTheProjectsOfTheLast30Days() {
    Fixture f;
    QVERIFY(f.showAndWait());
    QCOMPARE(f.rows(), QStringList({kWechat30, kTaobao}));
    // With six waits (20, 30, 38, 40, 50 and 90 s) the median is the lower of the middle two, 38
    // and not 39. The cost per code is 3.50 / 6 = 0.5833.
    QCOMPARE(f.window->findChild<QLabel*>(u"标签_合计"_s)->text(),
             u"全部项目：租用 8，收到短信 6（75%），中位时间 0:38，花费 3.50 元，每码 0.5833 元"_s);
    // All projects' charts: the success rates, every wait, the spend of each day.
    QCOMPARE(labels(f.chart(u"图表_成功率"_s)), QStringList({u"微信注册"_s, u"淘宝"_s}));
    // The bar stands for 5 of 6, or 83.33%, hence the rounding before the comparison.
    QCOMPARE(qRound(bars(f.chart(u"图表_成功率"_s)).at(0)), 83);
    qreal waits = 0;
    for (const qreal b : bars(f.chart(u"图表_用时分布"_s))) {
        waits += b;
    }
    QCOMPARE(waits, 6.0);
    // Every day of the period has a bar, even one without spend, so the bar for a day N days ago
    // is at index 29 - N.
    QCOMPARE(bars(f.chart(u"图表_每日花费"_s)).size(), 30);
    QCOMPARE(bars(f.chart(u"图表_每日花费"_s)).last(), 0.5);  // today
    QCOMPARE(labels(f.chart(u"图表_每日花费"_s)).last(), u"03-15"_s);
    QCOMPARE(bars(f.chart(u"图表_每日花费"_s)).at(29 - 5), 0.5);  // five days ago

    // The picture is saved only when the variable names a file; an ordinary run skips this block.
    if (const QString shot = qEnvironmentVariable("VORPA_STATS_SCREENSHOT"); !shot.isEmpty()) {
        f.window->resize(1000, 680);
        // The charts lay out their axes and titles on the next passes of the event loop.
        for (const QString& name : {u"图表_每日花费"_s, u"图表_用时分布"_s, u"图表_成功率"_s}) {
            QChart& chart = f.chart(name);
            QTRY_VERIFY(chart.plotArea().left() > 25 && chart.plotArea().top() > 20);
        }
        QVERIFY(f.window->grab().save(shot));
    }
}

void StatsWindowTest::headerSortsByAnyColumn() {
    Fixture f;
    QVERIFY(f.showAndWait());
    QHeaderView& header = *f.table().horizontalHeader();
    const int rate = int(StatsColumn::SuccessRate);
    // The click lands 5 pixels inside the column's left edge, in the coordinates of the header's
    // viewport.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(rate) + 5, header.height() / 2));
    QCOMPARE(header.sortIndicatorSection(), rate);
    // The direction of the first click is read, not assumed; the second click must then reverse
    // it. Ascending puts 50% before 83%.
    const bool ascending = header.sortIndicatorOrder() == Qt::AscendingOrder;
    QCOMPARE(f.rows(),
             ascending ? QStringList({kTaobao, kWechat30}) : QStringList({kWechat30, kTaobao}));
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(rate) + 5, header.height() / 2));
    // `ascending` still describes the order after the first click, which is why the two lists are
    // swapped here.
    QCOMPARE(f.rows(),
             ascending ? QStringList({kWechat30, kTaobao}) : QStringList({kTaobao, kWechat30}));
}

void StatsWindowTest::choosingAProjectShowsItsCharts() {
    Fixture f;
    QVERIFY(f.showAndWait());
    QSignalSpy charts(f.window.get(), &StatsWindow::chartsShown);
    // Row 1 is 淘宝 only because the table has not been re-sorted since it opened.
    f.table().selectRow(1);  // 淘宝
    QVERIFY(charts.wait(10000));
    QCOMPARE(f.window->chosenProject(), std::string("1002"));
    // One wait of 1:30; one day of spend, ten days ago.
    const QList<qreal> waits = bars(f.chart(u"图表_用时分布"_s));
    const int full = int(waits.indexOf(1.0));
    // indexOf gives -1 when no bucket holds exactly one wait, so this check has to come before the
    // label lookup.
    QVERIFY(full >= 0);
    QCOMPARE(labels(f.chart(u"图表_用时分布"_s)).at(full), u"1:30"_s);
    QVERIFY(f.chart(u"图表_用时分布"_s).title().contains(u"淘宝"_s));
    const QList<qreal> spend = bars(f.chart(u"图表_每日花费"_s));
    // Two rentals fell on that day, but the one given back adds no spend, so the bar is 1.00 and
    // not 2.00.
    QCOMPARE(spend.count(1.0), 1);
    QCOMPARE(spend.indexOf(1.0), 29 - 10);  // ten days ago, the last bar being today
    // The success-rate chart keeps the bars of both projects and marks the chosen one, here the
    // second bar.
    QCOMPARE(static_cast<QBarSeries*>(f.chart(u"图表_成功率"_s).series().front())
                 ->barSets()
                 .front()
                 ->selectedBars(),
             QList<int>({1}));
}

void StatsWindowTest::periodAndAccountFilters() {
    Fixture f;
    QVERIFY(f.showAndWait());
    QSignalSpy shown(f.window.get(), &StatsWindow::statsShown);
    // Each wait below needs a further statsShown, so one spy serves all the filter changes.
    f.window->choosePeriod(StatsPeriod::Today);
    QVERIFY(shown.wait(10000));
    QCOMPARE(f.rows(),
             QStringList({u"1001 | 微信注册 | 2 | 1 | 50% | 0:38 | 0:38 | 0.50 | 0.50"_s}));

    f.window->choosePeriod(StatsPeriod::All);
    QVERIFY(shown.wait(10000));
    QCOMPARE(f.rows().size(), 3);
    auto* account = f.window->findChild<QComboBox*>(u"组合框_帐号"_s);
    QTRY_VERIFY(account->findData(u"other"_s) >= 0);
    account->setCurrentIndex(account->findData(u"other"_s));
    // setCurrentIndex does not emit activated, which QComboBox keeps for a choice by the user, so
    // the test emits it itself.
    Q_EMIT account->activated(account->currentIndex());
    QVERIFY(shown.wait(10000));
    QCOMPARE(f.rows(), QStringList({u"1003 | 抖音 | 1 | 1 | 100% | 0:10 | 0:10 | 0.80 | 0.80"_s}));
}

// The periods are days of the window's clock: a millisecond after the last one of a day, that
// day is no longer today, and the first of the last 30 days has moved on by one.
void StatsWindowTest::todayEndsAtTheClocksMidnight() {
    Fixture f;
    // 29 days before March 15 is February 14, the first of the 30 days that end today.
    QVERIFY(f.store->record(rental(at(29), "13900000009", "1004", "京东", "0.20")));
    QVERIFY(f.showAndWait());
    QCOMPARE(f.rows().size(), 3);  // the last 30 days begin with 1004's day
    QSignalSpy shown(f.window.get(), &StatsWindow::statsShown);
    f.window->choosePeriod(StatsPeriod::Today);
    QVERIFY(shown.wait(10000));
    QCOMPARE(f.rows(),
             QStringList({u"1001 | 微信注册 | 2 | 1 | 50% | 0:38 | 0:38 | 0.50 | 0.50"_s}));

    // The clock stood at 23:59:59.999, so one millisecond makes it March 16, a day without
    // rentals.
    f.clock.advance(1);
    // Choosing the period that is already chosen must still work out the figures again, now for
    // the new day.
    f.window->choosePeriod(StatsPeriod::Today);
    QVERIFY(shown.wait(10000));
    QCOMPARE(f.rows(), QStringList());
    f.window->choosePeriod(StatsPeriod::Days30);
    QVERIFY(shown.wait(10000));
    // The 30 days now begin on February 15, so the rental of 1004 has dropped out.
    QCOMPARE(f.rows(), QStringList({kWechat30, kTaobao}));
}

void StatsWindowTest::copiesAndExportsTheTable() {
    Fixture f;
    QVERIFY(f.showAndWait());
    QVERIFY(f.window->copyTable());
    // The copied text starts with the column titles, separates cells with tabs and ends each line,
    // the last included, with a line feed.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             u"项目ID\t项目\t租用\t收到短信\t成功率\t中位时间\t90%时间\t花费\t每码成本\n"
             "1001\t微信注册\t6\t5\t83%\t0:38\t0:50\t2.50\t0.50\n"
             "1002\t淘宝\t2\t1\t50%\t1:30\t1:30\t1.00\t1.00\n"_s);

    const QString path = f.folder.filePath(u"统计.csv"_s);
    QSignalSpy done(f.window.get(), &StatsWindow::exportFinished);
    f.window->exportTo(path);
    QVERIFY(done.wait(10000));
    // The first argument of the signal tells whether the export succeeded.
    QCOMPARE(done.front().front().toBool(), true);
    QFile file(path);
    // The file is opened without QIODevice::Text, which would turn "\r\n" into "\n" and hide the
    // line endings being checked.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Unlike the clipboard text, the file begins with the UTF-8 byte order mark and uses commas
    // and CRLF.
    QCOMPARE(file.readAll(),
             QByteArray("\xEF\xBB\xBF") +
                 u"项目ID,项目,租用,收到短信,成功率,中位时间,90%时间,花费,每码成本\r\n"
                 "1001,微信注册,6,5,83%,0:38,0:50,2.50,0.50\r\n"
                 "1002,淘宝,2,1,50%,1:30,1:30,1.00,1.00\r\n"_s.toUtf8());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Only the owner may read or write the exported file.
    QCOMPARE(int(info.st_mode & 0777), 0600);
}

void StatsWindowTest::recordsOfThisClientAndOthersComeIn() {
    Fixture f;
    QVERIFY(f.showAndWait());
    // This client's own record, told at once.
    QVERIFY(f.store->record(rental(at(0, -5), "13900000001", "1002", "淘宝", "1.00")));
    f.window->recorded();
    // The new rental has neither a code nor a release, yet its price counts: 2.00 spent for one
    // code, and 1 of 3 is 33%.
    QTRY_VERIFY(f.rows().contains(u"1002 | 淘宝 | 3 | 1 | 33% | 1:30 | 1:30 | 2.00 | 2.00"_s));
    // Another program's, found by the change check.
    auto other = HistoryStore::open(f.path, {.keepDays = 0});
    // The message comes one minute after the rental, so the waits are 60 and 90 s: median 1:00,
    // 90% time 1:30, and 2.00 / 2 = 1.00 per code.
    QVERIFY(other->record(sms(at(0, -4), "13900000001")));
    QTRY_VERIFY(f.rows().contains(u"1002 | 淘宝 | 3 | 2 | 67% | 1:00 | 1:30 | 2.00 | 1.00"_s));
}

void StatsWindowTest::anotherProgramsFirstRecordComesIn_data() {
    QTest::addColumn<bool>("fileAtOpen");
    QTest::newRow("no history yet: the record makes the file") << false;
    QTest::newRow("a history without rows") << true;
}

// Another program records right after the window's first figures: the record shows at the
// next change check, not only after some later change.
void StatsWindowTest::anotherProgramsFirstRecordComesIn() {
    QFETCH(bool, fileAtOpen);
    QTemporaryDir folder;
    const std::string path = folder.filePath(u"history.db"_s).toStdString();
    std::unique_ptr<HistoryStore> other;
    if (fileAtOpen) {
        other = HistoryStore::open(path, {.keepDays = 0});
        // A rental of 90 days ago lies outside the 30 days the window opens with, so the file
        // exists while the table is still empty.
        QVERIFY(other->record(rental(at(90), "13900000009", "1009", "旧项目", "1.00")));
    }
    vorpa::testing::TestClock clock{QDateTime(today(), QTime(12, 0)).toMSecsSinceEpoch()};
    StatsWindow window(StatsWindowOptions{.path = path, .changeCheckMs = 50, .clock = &clock});
    QSignalSpy shown(&window, &StatsWindow::statsShown);
    window.show();
    QVERIFY(shown.wait(10000));
    QCOMPARE(window.projects().size(), 0u);
    // In the case without a file, the store is opened only now, after the window has shown its
    // first, empty figures.
    if (!other) {
        other = HistoryStore::open(path, {.keepDays = 0});
    }
    QVERIFY(other->record(rental(at(0, -5), "13900000001", "1002", "淘宝", "1.00")));
    // Nothing calls recorded() here, so the window has to notice the record by itself.
    QTRY_COMPARE(window.projects().size(), 1u);
    QCOMPARE(window.projects().front().projectId, std::string("1002"));
}

void StatsWindowTest::waitBucketsHoldEveryWait() {
    // 9 waits of 10..90 s and one of an hour: buckets of 10 s, the hour in the last.
    WaitCounts waits;
    for (int s = 10; s <= 90; s += 10) {
        waits[s] = 1;
    }
    waits[3600] = 1;
    const std::vector<WaitBucket> buckets = waitBuckets(waits);
    // Ten buckets of 10 s cover 0:00 to 1:40 and one open bucket follows; the wait of an hour
    // neither widens the buckets nor adds empty ones.
    QCOMPARE(int(buckets.size()), 11);
    QCOMPARE(buckets.front().label, u"0:00"_s);
    QCOMPARE(buckets.at(9).label, u"1:30"_s);
    QCOMPARE(buckets.back().label, u"≥ 1:40"_s);
    QCOMPARE(buckets.back().count, 1);
    std::int64_t total = 0;
    for (const WaitBucket& b : buckets) {
        total += b.count;
    }
    QCOMPARE(total, 10);
}

// A project's title is the service's text: the table's tooltip and the charts' labels and title
// show it as written, where Qt would lay it out as HTML.
void StatsWindowTest::aHostileTitleShowsAsWritten() {
    const std::string title = "<font color=red size=7>999999</font>";
    Fixture f;
    QVERIFY(f.store->record(rental(at(0, -300), "13900000001", "1009", title, "0.10")));
    QVERIFY(f.store->record(sms(at(0, -300) + 20 * kSecondMs, "13900000001")));
    QVERIFY(f.showAndWait());
    const QString written = QString::fromStdString(title);
    QAbstractItemModel* model = f.table().model();
    // The row is searched for by project ID, so the test does not depend on where the sorting puts
    // it.
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data().toString() == u"1009"_s) {
            row = r;
        }
    }
    QVERIFY(row >= 0);
    QTextDocument tip;
    // The tooltip is laid out as HTML here; only if its markup was escaped does the plain text
    // equal the title.
    tip.setHtml(model->index(row, 1).data(Qt::ToolTipRole).toString());
    QCOMPARE(tip.toPlainText(), written);

    QSignalSpy charts(f.window.get(), &StatsWindow::chartsShown);
    f.table().selectRow(row);
    QVERIFY(charts.wait(10000));
    for (const QString& name : {u"图表_用时分布"_s, u"图表_成功率"_s}) {
        QChartView* view = f.window->findChild<QChartView*>(name);
        QStringList shown;
        for (QGraphicsItem* item : view->scene()->items()) {
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
                shown << text->toPlainText();
            }
        }
        // Had the title been laid out as HTML, the tag would be missing from the plain text.
        // Looking for the start of the tag alone also accepts a shortened label.
        QVERIFY2(shown.join(u'\n').contains(u"<font"_s), qPrintable(name));
    }
}

// Supplies main(), which creates the application object before it runs the test slots.
QTEST_MAIN(StatsWindowTest)
