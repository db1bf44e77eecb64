// The history window in a real window (offscreen) over a real history file: paging, filters,
// copying, the CSV export, and rows recorded while it is open.

#include "tests/historywindow/HistoryWindowTest.h"

#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "app/historywindow/HistoryCells.h"
#include "app/historywindow/HistoryCsv.h"
#include "app/historywindow/HistoryFooter.h"
#include "app/historywindow/HistoryTableModel.h"
#include "app/historywindow/HistoryWindow.h"
#include "app/program/ForwardingRecorder.h"
#include "history/HistoryStore.h"
#include "tests/support/ClipboardTakenOver.h"
#include "tests/support/ShownToolTip.h"

using namespace vorpa;

namespace {

// 2026-03-01 12:00:00 UTC; rows step a minute apart from there.
constexpr std::int64_t kStartMs = 1772366400000;
constexpr std::int64_t kMinuteMs = 60000;

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

HistoryEvent rental(std::int64_t timeMs, std::string number, std::string projectId = "1001",
                    std::string title = "微信注册", std::string price = "0.50") {
    HistoryEvent e;
    e.kind = HistoryKind::Rental;
    e.timeMs = timeMs;
    e.account = "vorpa";
    e.number = std::move(number);
    e.projectId = std::move(projectId);
    e.projectTitle = std::move(title);
    e.price = std::move(price);
    return e;
}

HistoryEvent sms(std::int64_t timeMs, std::string number, std::string text, std::string code) {
    HistoryEvent e;
    e.kind = HistoryKind::Sms;
    e.timeMs = timeMs;
    e.number = std::move(number);
    e.sms = std::move(text);
    e.code = std::move(code);
    e.outcome = std::string(kOutcomeReleased);
    return e;
}

std::string numberOf(int i) {
    return std::to_string(13800000000LL + i);
}

// A history file in a folder of the test's own, and the window over it.
struct Fixture {
    QTemporaryDir folder;
    std::string path = folder.filePath(QStringLiteral("history.db")).toStdString();
    std::unique_ptr<HistoryStore> store = HistoryStore::open(path, {.keepDays = 0});
    std::unique_ptr<HistoryWindow> window;

    // `count` rentals of project 1001, oldest first, every third with its SMS.
    void rentals(int count) {
        for (int i = 0; i < count; ++i) {
            store->record(rental(kStartMs + i * kMinuteMs, numberOf(i)));
            if (i % 3 == 0) {
                store->record(sms(kStartMs + i * kMinuteMs + 1000, numberOf(i),
                                  "【微信】验证码" + std::to_string(100000 + i),
                                  std::to_string(100000 + i)));
            }
        }
    }

    HistoryWindow& open(int changeCheckMs = kHistoryChangeCheckMs) {
        window = std::make_unique<HistoryWindow>(
            HistoryWindowOptions{.path = path, .notice = {}, .changeCheckMs = changeCheckMs});
        window->show();
        return *window;
    }

    HistoryTableModel& model() { return window->model(); }
    QTableView* table() { return window->findChild<QTableView*>(q("表格_历史记录")); }
    QString cell(int row, HistoryColumn column) {
        return model().index(row, int(column)).data().toString();
    }
    // Waits for the model to settle: no page or refresh on its way.
    bool settled() {
        return QTest::qWaitFor([this] { return model().pagesRead() > 0 && !model().busy(); }, 5000);
    }
};

Fixture* fixture = nullptr;

// The process's umask for one test, the one before back when the test ends.
struct Umask {
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    mode_t before;
};

}  // namespace

void HistoryWindowTest::init() {
    fixture = new Fixture;
    QVERIFY(fixture->folder.isValid());
    QVERIFY(fixture->store->writable());
}

void HistoryWindowTest::cleanup() {
    delete fixture;
    fixture = nullptr;
}

void HistoryWindowTest::showsNewestFirstInTheColumns() {
    Fixture& f = *fixture;
    f.rentals(4);
    f.open();
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), 4);
    QCOMPARE(f.model().columnCount(), 6);
    const QStringList titles = {q("时间"), q("项目"), q("号码"), q("短信"), q("验证码"), q("结果")};
    for (int column = 0; column < 6; ++column) {
        QCOMPARE(f.model().headerData(column, Qt::Horizontal).toString(), titles[column]);
    }
    QCOMPARE(f.cell(0, HistoryColumn::Number), QString::fromStdString(numberOf(3)));
    QCOMPARE(f.cell(3, HistoryColumn::Number), QString::fromStdString(numberOf(0)));
    QCOMPARE(f.cell(0, HistoryColumn::Project), q("微信注册"));
    QCOMPARE(f.cell(0, HistoryColumn::Code), QStringLiteral("100003"));
    QCOMPARE(f.cell(0, HistoryColumn::Sms), q("【微信】验证码100003"));
    QCOMPARE(f.cell(1, HistoryColumn::Outcome), q("使用中"));
    QCOMPARE(f.cell(0, HistoryColumn::Time), historyTime(kStartMs + 3 * kMinuteMs));
}

// Scrolling to the end reads the next page; the rows never all come in at once.
void HistoryWindowTest::readsPagesNotEverything() {
    Fixture& f = *fixture;
    f.rentals(1000);
    f.open();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), HistoryTableModel::kPageRows);
    const int pages = f.model().pagesRead();
    QCOMPARE(pages, 1);
    f.table()->scrollToBottom();
    QTRY_VERIFY(f.model().pagesRead() > pages);
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), 2 * HistoryTableModel::kPageRows);
    QVERIFY(f.model().rowCount() < 1000);
    // The pages join without a gap: one minute between neighbours all along.
    for (int row = 1; row < f.model().rowCount(); ++row) {
        QCOMPARE(f.model().rowAt(row - 1)->timeMs - f.model().rowAt(row)->timeMs, kMinuteMs);
    }
    // Scrolled to the end again and again, the last page comes and the paging stops.
    QTRY_VERIFY_WITH_TIMEOUT(
        (f.table()->scrollToBottom(), !f.model().canFetchMore({}) && !f.model().busy()), 20000);
    QCOMPARE(f.model().rowCount(), 1000);
}

void HistoryWindowTest::filterBoxSelectsRows_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rows");
    QTest::newRow("number") << QString::fromStdString(numberOf(7)) << 1;
    QTest::newRow("end of a number") << QStringLiteral("0012") << 1;
    QTest::newRow("code") << QStringLiteral("100009") << 1;
    QTest::newRow("SMS text") << q("【微信】") << 5;
    QTest::newRow("project title") << q("微信注册") << 13;
    QTest::newRow("nothing matches") << QStringLiteral("no such text") << 0;
}

void HistoryWindowTest::filterBoxSelectsRows() {
    QFETCH(QString, typed);
    QFETCH(int, rows);
    Fixture& f = *fixture;
    f.rentals(13);
    f.open();
    QVERIFY(f.settled());
    auto* box = f.window->findChild<QLineEdit*>(q("编辑框_筛选"));
    QVERIFY(box != nullptr);
    // Key by key, as typed (with the text each key carries: Chinese too).
    for (const QChar character : typed) {
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
    QTRY_COMPARE(f.model().filter().text, typed.toStdString());
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), rows);
    box->clear();
    QTRY_COMPARE(f.model().rowCount(), 13);
}

void HistoryWindowTest::projectAndDateFilters() {
    Fixture& f = *fixture;
    f.rentals(3);
    // A day later, another project.
    const std::int64_t nextDay = kStartMs + 24 * 60 * kMinuteMs;
    f.store->record(rental(nextDay, numberOf(50), "2002", "淘宝", "1.00"));
    f.open();
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), 4);

    auto* projects = f.window->findChild<QComboBox*>(q("组合框_项目"));
    QVERIFY(projects != nullptr);
    QTRY_COMPARE(projects->count(), 3);
    QCOMPARE(projects->itemText(0), q("全部项目"));
    const int taobao = projects->findData(QStringLiteral("2002"));
    QVERIFY(taobao > 0);
    QCOMPARE(projects->itemText(taobao), q("淘宝 (2002)"));
    projects->setCurrentIndex(taobao);
    Q_EMIT projects->activated(taobao);
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), 1);
    QCOMPARE(f.cell(0, HistoryColumn::Project), q("淘宝"));
    projects->setCurrentIndex(0);
    Q_EMIT projects->activated(0);
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), 4);

    // The first day alone.
    auto* from = f.window->findChild<QDateEdit*>(q("日期框_起"));
    auto* to = f.window->findChild<QDateEdit*>(q("日期框_止"));
    auto* byDate = f.window->findChild<QCheckBox*>(q("选择框_日期"));
    QVERIFY(from && to && byDate);
    QVERIFY(!from->isEnabled());
    const QDate first = QDateTime::fromMSecsSinceEpoch(kStartMs).date();
    from->setDate(first);
    to->setDate(first);
    byDate->setChecked(true);
    QVERIFY(from->isEnabled());
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), 3);
    from->setDate(first.addDays(1));
    to->setDate(first.addDays(1));
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), 1);
    byDate->setChecked(false);
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), 4);
}

void HistoryWindowTest::copiesNumberAndCode() {
    Fixture& f = *fixture;
    f.rentals(2);  // row 1 (the older) has its SMS
    f.open();
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QVERIFY(f.settled());
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* message = f.window->findChild<QLabel*>(q("标签_提示"));
    QVERIFY(message != nullptr);

    // The context menu's entries.
    QTableView* table = f.table();
    auto* menu = f.window->findChild<QMenu*>(q("菜单_历史记录"));
    QVERIFY(menu != nullptr);
    table->setCurrentIndex(f.model().index(1, int(HistoryColumn::Time)));
    menu->findChild<QAction*>(q("菜单项_复制号码"))->trigger();
    QCOMPARE(clipboard->text(), QString::fromStdString(numberOf(0)));
    QCOMPARE(message->text(), q("已复制号码 ") + QString::fromStdString(numberOf(0)));
    menu->findChild<QAction*>(q("菜单项_复制验证码"))->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("100000"));

    // Ctrl+C on the code's cell, and on another cell of the row (the number).
    table->setFocus();
    clipboard->clear();
    table->setCurrentIndex(f.model().index(1, int(HistoryColumn::Code)));
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("100000"));
    table->setCurrentIndex(f.model().index(0, int(HistoryColumn::Outcome)));
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QString::fromStdString(numberOf(1)));

    // A double click on the code.
    clipboard->clear();
    const QRect codeCell = table->visualRect(f.model().index(1, int(HistoryColumn::Code)));
    // The first click of the two, then the second, which the view reads as a double click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, codeCell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, codeCell.center());
    QCOMPARE(clipboard->text(), QStringLiteral("100000"));

    // A row without a code copies nothing and says so.
    clipboard->setText(QStringLiteral("before"));
    QVERIFY(!f.window->copyCode(0));
    QCOMPARE(clipboard->text(), QStringLiteral("before"));
    QCOMPARE(message->text(), q("这一行没有验证码"));

    // A clipboard that does not keep the number: no word of having copied it.
    const testing::ClipboardTakenOver takenOver;
    QVERIFY(!f.window->copyNumber(1));
    QCOMPARE(clipboard->text(), takenOver.kept());
    QCOMPARE(message->text(), q("复制失败"));
}

void HistoryWindowTest::exportsTheFilteredRowsAsCsv() {
    Fixture& f = *fixture;
    f.rentals(3);
    HistoryEvent tricky = rental(kStartMs + 10 * kMinuteMs, numberOf(90), "3003", "A, \"B\"");
    f.store->record(tricky);
    f.store->record(
        sms(kStartMs + 10 * kMinuteMs + 1000, numberOf(90), "=HYPERLINK(\"x\")\n第二行", "4242"));
    f.open();
    QVERIFY(f.settled());
    auto* box = f.window->findChild<QLineEdit*>(q("编辑框_筛选"));
    box->setText(QString::fromStdString(numberOf(90)));
    Q_EMIT box->returnPressed();
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), 1);

    const QString path = f.folder.filePath(QStringLiteral("out.csv"));
    QSignalSpy finished(f.window.get(), &HistoryWindow::exportFinished);
    f.window->exportTo(path);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QByteArray expected =
        QByteArray("\xEF\xBB\xBF") + q("时间,项目ID,项目,价格,号码,短信,验证码,结果\r\n").toUtf8() +
        historyTime(kStartMs + 10 * kMinuteMs).toUtf8() + ",3003,\"A, \"\"B\"\"\",0.50," +
        QByteArray::fromStdString(numberOf(90)) + ",\"'=HYPERLINK(\"\"x\"\")\n" +
        q("第二行").toUtf8() + "\",4242," + q("已释放").toUtf8() + "\r\n";
    QCOMPARE(bytes, expected);
    QCOMPARE(f.window->findChild<QLabel*>(q("标签_提示"))->text(), q("已导出 1 条记录到 ") + path);

    // Without a filter: every row, newest first.
    box->clear();
    Q_EMIT box->returnPressed();
    QVERIFY(f.settled());
    f.window->exportTo(path);
    QVERIFY(finished.wait(5000));
    // The file was replaced whole: read it anew.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("\r\n"), 5);
}

// The export holds SMS and codes: only its user may read it, whatever the umask, and a file
// it replaces does not hand on its wider rights.
void HistoryWindowTest::exportIsTheUsersAlone() {
    Fixture& f = *fixture;
    f.rentals(1);
    f.open();
    QVERIFY(f.settled());
    const QString fresh = f.folder.filePath(QStringLiteral("fresh.csv"));
    const QString replaced = f.folder.filePath(QStringLiteral("replaced.csv"));
    {
        QFile old(replaced);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::ReadOther));
    }
    const Umask widest(0);
    QSignalSpy finished(f.window.get(), &HistoryWindow::exportFinished);
    for (const QString& path : {fresh, replaced}) {
        f.window->exportTo(path);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0600);
        QVERIFY(info.st_size > 0);
    }
    // Nothing else was left in the folder (no temporary file).
    QCOMPARE(QDir(f.folder.path())
                 .entryList({QStringLiteral("*.csv*"), QStringLiteral(".*.csv*")},
                            QDir::Files | QDir::Hidden)
                 .size(),
             2);
}

// The SMS and the number are whatever a sender or a hostile reply chose: the export starts no
// field the way a spreadsheet formula does, as vorpa-cli's CSV does not.
void HistoryWindowTest::exportGuardsEveryFormula() {
    Fixture& f = *fixture;
    const std::string number = "=cmd|' /C calc'!A0";
    const std::string texts[] = {"+cmd|' /C calc'!A0", "-2+3+cmd|' /C calc'!A0",
                                 "@SUM(1+1)*cmd|' /C calc'!A0", "\t=1+1"};
    f.store->record(rental(kStartMs, number));
    std::int64_t at = kStartMs;
    for (const std::string& text : texts) {
        f.store->record(rental(at += kMinuteMs, numberOf(1)));
        f.store->record(sms(at + 1000, numberOf(1), text, "1234"));
    }
    const QString path = f.folder.filePath(QStringLiteral("formulas.csv"));
    const CsvExport written = exportHistoryCsv(f.store.get(), {}, path);
    QVERIFY2(written.ok, qPrintable(written.error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const std::string& field : {number, texts[0], texts[1], texts[2], texts[3]}) {
        QVERIFY2(!bytes.contains(QByteArray::fromStdString("," + field)), field.c_str());
        QVERIFY2(bytes.contains(QByteArray::fromStdString(",'" + field + ",")), field.c_str());
    }
}

void HistoryWindowTest::exportToAFolderThatIsNotThereSaysSo() {
    Fixture& f = *fixture;
    f.rentals(1);
    f.open();
    QVERIFY(f.settled());
    QSignalSpy finished(f.window.get(), &HistoryWindow::exportFinished);
    f.window->exportTo(f.folder.filePath(QStringLiteral("missing/out.csv")));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(f.window->findChild<QLabel*>(q("标签_提示"))->text().startsWith(q("导出失败：")));
    QVERIFY(f.window->findChild<QWidget*>(q("按钮_导出"))->isEnabled());
}

// What this client records reaches the open window without waiting for the change check
// (which here would come only after an hour); an SMS fills its rental's row in place.
void HistoryWindowTest::ownRecordsAppearAtOnce() {
    Fixture& f = *fixture;
    f.rentals(2);
    f.open(60 * 60 * 1000);
    QVERIFY(f.settled());
    ForwardingRecorder recorder(*f.store, [&f] { f.window->recorded(); });
    recorder.record(rental(kStartMs + 5 * kMinuteMs, numberOf(5)));
    QTRY_COMPARE(f.model().rowCount(), 3);
    QCOMPARE(f.cell(0, HistoryColumn::Number), QString::fromStdString(numberOf(5)));
    recorder.record(sms(kStartMs + 6 * kMinuteMs, numberOf(5), "code 777777", "777777"));
    QTRY_COMPARE(f.cell(0, HistoryColumn::Code), QStringLiteral("777777"));
    QCOMPARE(f.model().rowCount(), 3);
}

// The recorder in front of the history changes nothing of what the operations see: the
// result of each record and the history's notices; the window hears only of kept records.
void HistoryWindowTest::forwardingRecorderPassesEverythingOn() {
    struct Inner : HistoryRecorder {
        bool keep = true;
        int records = 0;
        bool record(const HistoryEvent&) override {
            ++records;
            return keep;
        }
        std::string takeNotice(bool english) override { return english ? "moved" : "已移开"; }
    } inner;
    int told = 0;
    ForwardingRecorder recorder(inner, [&told] { ++told; });
    QVERIFY(recorder.record(rental(kStartMs, numberOf(1))));
    inner.keep = false;
    QVERIFY(!recorder.record(rental(kStartMs, numberOf(2))));
    QCOMPARE(inner.records, 2);
    QCOMPARE(told, 1);
    QCOMPARE(recorder.takeNotice(false), std::string("已移开"));
    QCOMPARE(recorder.takeNotice(true), std::string("moved"));
}

// Another connection to the file (as vorpa-cli has) is seen by the change check (made short
// here: the product's waits seconds).
void HistoryWindowTest::otherProgramsRecordsAppearSoon() {
    Fixture& f = *fixture;
    f.rentals(1);
    f.open(20);
    QVERIFY(f.settled());
    const std::unique_ptr<HistoryStore> other = HistoryStore::open(f.path, {.keepDays = 0});
    other->record(rental(kStartMs + 5 * kMinuteMs, numberOf(5), "2002", "淘宝"));
    QTRY_COMPARE(f.model().rowCount(), 2);
    QCOMPARE(f.cell(0, HistoryColumn::Project), q("淘宝"));
    // The project filter learns the new project too.
    auto* projects = f.window->findChild<QComboBox*>(q("组合框_项目"));
    QTRY_VERIFY(projects->findData(QStringLiteral("2002")) > 0);
}

void HistoryWindowTest::footerSumsRentalsPerProject() {
    Fixture& f = *fixture;
    f.rentals(3);
    f.store->record(rental(kStartMs + 9 * kMinuteMs, numberOf(9), "2002", "淘宝", "1.25"));
    f.store->record(rental(kStartMs + 10 * kMinuteMs, numberOf(10), "2002", "淘宝", "1.25"));
    // A project whose price the service never gave.
    f.store->record(rental(kStartMs + 11 * kMinuteMs, numberOf(11), "3003", "抖音", ""));
    f.open();
    QVERIFY(f.settled());
    auto* footer = f.window->findChild<QLabel*>(q("标签_合计"));
    QVERIFY(footer != nullptr);
    QTRY_VERIFY(!footer->text().isEmpty());
    QCOMPARE(footer->text(),
             q("共 6 条记录；租用 6 个号码，花费 4.00 元（1 个价格未知）：微信注册 3 "
               "个，1.50 元；淘宝 2 个，2.50 元；抖音 1 个（1 个价格未知）"));
    // The filter narrows the sums.
    auto* box = f.window->findChild<QLineEdit*>(q("编辑框_筛选"));
    box->setText(q("淘宝"));
    Q_EMIT box->returnPressed();
    QTRY_COMPARE(footer->text(), q("共 2 条记录；租用 2 个号码，花费 2.50 元：淘宝 2 个，2.50 元"));
}

// Prices keep four decimals: sums of them lose nothing on the way to the footer.
void HistoryWindowTest::footerKeepsEveryDecimalOfThePrices() {
    Fixture& f = *fixture;
    f.store->record(rental(kStartMs, numberOf(1), "1001", "微信注册", "0.50"));
    f.store->record(rental(kStartMs + kMinuteMs, numberOf(2), "2002", "淘宝", "0.0125"));
    f.store->record(rental(kStartMs + 2 * kMinuteMs, numberOf(3), "2002", "淘宝", "1.2345"));
    f.open();
    QVERIFY(f.settled());
    auto* footer = f.window->findChild<QLabel*>(q("标签_合计"));
    QVERIFY(footer != nullptr);
    QTRY_VERIFY(!footer->text().isEmpty());
    QCOMPARE(footer->text(), q("共 3 条记录；租用 3 个号码，花费 1.747 元：淘宝 2 个，1.247 "
                               "元；微信注册 1 个，0.50 元"));
    QCOMPARE(vorpa::testing::shownToolTip(*footer).text,
             q("淘宝 2 个，1.247 元\n微信注册 1 个，0.50 元"));
}

// The SMS is whatever its sender wrote and the project title whatever the service sent: the
// tooltips of their cells and of the totals show those characters, never an HTML layout.
void HistoryWindowTest::hostileTextShowsAsWritten() {
    Fixture& f = *fixture;
    const std::string title = "<b><font color=red>微信注册</font></b>";
    const std::string text =
        "<table bgcolor=red><tr><td><font size=7>验证码 999999</font><img "
        "src=/tmp/x.png></td></tr></table>";
    f.store->record(rental(kStartMs, numberOf(1), "<img src=/tmp/x.png>", title));
    f.store->record(sms(kStartMs + 1000, numberOf(1), text, "999999"));
    f.open();
    QVERIFY(f.settled());
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

    struct Case {
        HistoryColumn column;
        QString shown;
    };
    const Case cases[] = {
        {HistoryColumn::Sms, QString::fromStdString(text)},
        {HistoryColumn::Project, QString::fromStdString(title + " (ID <img src=/tmp/x.png>)")},
    };
    for (const Case& c : cases) {
        const vorpa::testing::ShownToolTip tip =
            vorpa::testing::shownToolTip(*f.table(), f.model().index(0, int(c.column)));
        QCOMPARE(tip.text, c.shown);
        QVERIFY2(!tip.rich, "the text laid nothing out");
    }
    auto* footer = f.window->findChild<QLabel*>(q("标签_合计"));
    QTRY_VERIFY(!footer->text().isEmpty());
    const vorpa::testing::ShownToolTip totals = vorpa::testing::shownToolTip(*footer);
    QCOMPARE(totals.text, QString::fromStdString(title) + q(" 1 个，0.50 元"));
    QVERIFY2(!totals.rich, "the totals laid nothing out");
}

void HistoryWindowTest::forgottenHistoryEmptiesTheTable() {
    Fixture& f = *fixture;
    f.rentals(5);
    f.open();
    QVERIFY(f.settled());
    QCOMPARE(f.model().rowCount(), 5);
    QVERIFY(f.store->forget());
    f.window->recorded();
    QTRY_COMPARE(f.model().rowCount(), 0);
}

void HistoryWindowTest::cells_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("sms");
    QTest::addColumn<QString>("shown");
    const auto row = [](const char* name, HistoryKind kind, const char* outcome, const char* sms,
                        const char* shown) {
        QTest::newRow(name) << int(kind) << q(outcome) << q(sms) << q(shown);
    };
    row("rental held", HistoryKind::Rental, "", "", "使用中");
    row("rental with SMS", HistoryKind::Rental, "", "hi", "已收到短信");
    row("rental released", HistoryKind::Rental, "released", "", "已释放");
    row("rental blacklisted", HistoryKind::Rental, "blacklisted", "", "已加黑");
    row("rental held for next", HistoryKind::Rental, "held", "", "已留号接第二条");
    row("rental refused", HistoryKind::Rental, "no_data", "", "租用失败：没有数据");
    row("rental refused plainly", HistoryKind::Rental, "refused", "", "租用失败：被拒绝");
    row("rental no longer held", HistoryKind::Rental, "not_found_moblie", "", "号码已在别处释放");
    row("rental given up", HistoryKind::Rental, "gave_up", "", "未收到短信，已放弃");
    row("hold waiting", HistoryKind::Hold, "", "", "等待第二条短信");
    row("release ok", HistoryKind::Release, "ok", "", "已释放");
    row("release refused", HistoryKind::Release, "not_found_moblie", "",
        "释放失败：没有找到手机号");
    row("release all", HistoryKind::ReleaseAll, "ok", "", "已释放全部号码");
    row("release all refused", HistoryKind::ReleaseAll, "no_data", "",
        "释放全部号码失败：没有数据");
    row("blacklist", HistoryKind::Blacklist, "ok", "", "已加黑");
    row("clear blacklist", HistoryKind::ClearBlacklist, "ok", "", "已释放黑名单");
    row("transfer", HistoryKind::Transfer, "ok", "", "已转帐 5.00 元给 vorpa2");
    row("transfer refused", HistoryKind::Transfer, "refused", "",
        "转帐 5.00 元给 vorpa2 失败：被拒绝");
    row("login", HistoryKind::Login, "ok", "", "已登录 vorpa");
    row("sms", HistoryKind::Sms, "ok", "hi", "已收到短信");
    row("sms refused", HistoryKind::Sms, "parameter_error", "", "获取短信失败：传入参数错误");
}

void HistoryWindowTest::cells() {
    QFETCH(int, kind);
    QFETCH(QString, outcome);
    QFETCH(QString, sms);
    QFETCH(QString, shown);
    HistoryRow row;
    row.kind = static_cast<HistoryKind>(kind);
    row.account = "vorpa";
    row.peer = "vorpa2";
    row.amount = "5.00";
    row.outcome = outcome.toStdString();
    row.sms = sms.toStdString();
    QCOMPARE(historyOutcome(row), shown);
}

QTEST_MAIN(HistoryWindowTest)
