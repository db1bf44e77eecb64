// The projects' recent figures in the number board window, read by the shell from a fixture
// history: what the chooser's list shows beside each title (counting the account's rentals at
// the board's service only), the mark and the notice of a project that seldom gets its SMS,
// the usual wait on a waiting row, and a record read in.

#include "tests/shell/BoardFiguresTest.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/boardwindow/BoardTableModel.h"
#include "app/shell/DesktopShell.h"
#include "app/widgets/TextRowsModel.h"
#include "history/HistoryStore.h"
#include "tests/support/IdleBoard.h"
#include "tests/support/ProjectRows.h"
#include "tests/support/ShownToolTip.h"
#include "tests/support/TestText.h"

using namespace vorpa;
using vorpa::testing::gbk;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kDay = 24LL * 60 * 60 * kSecond;
const std::string kAccount = "小明";
const std::string kService = "https://sms.example.com";

// A board that takes every rental and rents nothing.
class TakingBoard : public vorpa::testing::IdleBoard {
  public:
    bool rent(const BoardProject&, int) override { return true; }
};

// Writes rentals of one project into the history: `waits` seconds each for those that got
// their SMS, then `silent` that got none, all an hour before `clock`'s time or as `agoMs` says,
// at kService or the service given (empty: recorded without one, as older builds did).
class Fixture {
  public:
    Fixture(const std::string& path, const Clock& clock)
        : clock_(clock), store_(HistoryStore::open(path)) {}

    void rentals(const std::string& id, const std::string& title,
                 const std::vector<std::int64_t>& waits, int silent,
                 const std::string& account = kAccount, std::int64_t agoMs = 60 * 60 * kSecond,
                 const std::string& service = kService) {
        const std::int64_t at = clock_.wallMs() - agoMs;
        for (std::int64_t wait : waits) {
            const std::string number = nextNumber();
            record(rentalOf(at, number, id, title, account, service));
            HistoryEvent sms = base(HistoryKind::Sms, at + wait * kSecond, number, account);
            sms.sms = "【" + title + "】验证码 123456";
            sms.code = "123456";
            sms.outcome = std::string(kOutcomeReleased);
            record(sms);
        }
        for (int i = 0; i < silent; ++i) {
            const std::string number = nextNumber();
            record(rentalOf(at, number, id, title, account, service));
            HistoryEvent release = base(HistoryKind::Release, at + 120 * kSecond, number, account);
            release.outcome = std::string(kOutcomeReleased);
            record(release);
        }
    }

  private:
    static HistoryEvent base(HistoryKind kind, std::int64_t at, const std::string& number,
                             const std::string& account) {
        HistoryEvent e;
        e.kind = kind;
        e.timeMs = at;
        e.account = account;
        e.number = number;
        return e;
    }
    static HistoryEvent rentalOf(std::int64_t at, const std::string& number, const std::string& id,
                                 const std::string& title, const std::string& account,
                                 const std::string& service) {
        HistoryEvent e = base(HistoryKind::Rental, at, number, account);
        e.service = service;
        e.projectId = id;
        e.projectTitle = title;
        e.price = "0.50";
        return e;
    }
    std::string nextNumber() { return "138" + std::to_string(10'000'000 + numbers_++); }
    void record(const HistoryEvent& e) { QVERIFY(store_->record(e)); }

    const Clock& clock_;
    std::unique_ptr<HistoryStore> store_;
    int numbers_ = 0;
};

std::vector<std::int64_t> times(int count, std::int64_t seconds) {
    return std::vector<std::int64_t>(static_cast<std::size_t>(count), seconds);
}

// The project list, the rows of the chooser (ID, title).
const vorpa::testing::ProjectPairs kProjects = {
    {"1001", gbk("微信注册")}, {"1002", gbk("淘宝")}, {"1003", gbk("抖音")},
    {"1004", gbk("京东")},     {"1005", gbk("美团")},
};

struct Desktop {
    QTemporaryDir folder;
    std::string path = folder.filePath(QStringLiteral("history.db")).toStdString();
    TakingBoard board;
    // The program's clock: the board's, and what the figures' last days end at.
    const Clock& clock = board.time;
    Fixture history{path, clock};
    QWidget main;
    TextRowsModel projects{{0, 1}, {q("ID"), q("项目")}, nullptr};
    std::unique_ptr<DesktopShell> shell = std::make_unique<DesktopShell>(
        main, HistoryWindowOptions{.path = path, .notice = {}, .clock = &clock});

    Desktop() {
        board.loggedIn_ = true;
        board.accountName = gbk(kAccount);
        board.serviceAddress = kService;
        projects.reset(std::make_shared<TextRows>(vorpa::testing::rowsOf(kProjects)));
        // 微信注册: 11 of 12 got their SMS, the middle wait 38 s.
        history.rentals("1001", "微信注册", {20, 30, 35, 38, 38, 38, 40, 41, 50, 60, 90}, 1);
        // 淘宝: four of this account's in 30 days; older ones and another account's do not count.
        history.rentals("1002", "淘宝", times(4, 15), 0);
        history.rentals("1002", "淘宝", times(3, 15), 0, kAccount, 40 * kDay);
        history.rentals("1002", "淘宝", times(10, 15), 0, "小红");
        // 抖音: 2 of 10, over an hour each.
        history.rentals("1003", "抖音", times(2, 3725), 8);
        // 京东: 3 of 10, just not under 30 %.
        history.rentals("1004", "京东", times(3, 600), 7);
        // 美团: 1 of 9: low, but too few rentals to mark.
        history.rentals("1005", "美团", times(1, 5), 8);
    }
    ~Desktop() { shell.reset(); }  // the board window before its board

    BoardWindow& open() {
        shell->setBoardMaker([this] { return std::make_unique<BoardWindow>(board, projects); });
        QSignalSpy shown(&shell->boardFigures(), &BoardFigures::figuresShown);
        shell->showBoard();
        BoardWindow* window = shell->boardWindow();
        if (window == nullptr || !shown.wait(10'000)) {
            qFatal("the board window got no figures");
        }
        return *window;
    }

    QComboBox& chooser() { return *shell->boardWindow()->findChild<QComboBox*>(q("组合框_项目")); }
    QString message() { return shell->boardWindow()->findChild<QLabel*>(q("标签_消息"))->text(); }
    void rent(int projectRow) {
        chooser().setCurrentIndex(projectRow);
        shell->boardWindow()->findChild<QPushButton*>(q("按钮_取号"))->click();
    }
    void rentalEnds() {
        RentalOutcome outcome;
        outcome.rented = 1;
        board.listener()->rentalEnded(outcome);
    }
};

}  // namespace

void BoardFiguresTest::chooserShowsTheFiguresOfTheAccountsLastThirtyDays() {
    Desktop desktop;
    BoardWindow& window = desktop.open();
    struct Item {
        const char* shown;
        bool marked;
    };
    const Item expected[] = {
        {"微信注册  92% · 0:38", false}, {"淘宝", false},
        {"抖音  20% · 1:02:05", true},   {"京东  30% · 10:00", false},
        {"美团  11% · 0:05", false},
    };
    for (int row = 0; row < int(std::size(expected)); ++row) {
        QCOMPARE(window.projectItemText(row), q(expected[row].shown));
        const QString tip = vorpa::testing::laidOut(window.projectItemToolTip(row)).text;
        QCOMPARE(tip.contains(q("成功率低于 30%")), expected[row].marked);
    }
    QCOMPARE(vorpa::testing::laidOut(window.projectItemToolTip(0)).text,
             q("近30天：取号 12 次，收到短信 11 次（成功率 92%），收到短信的中位时间 0:38"));
    QVERIFY(window.projectItemToolTip(1).isEmpty());
    // The list draws through the figures; the edit field keeps the bare title.
    QComboBox& chooser = desktop.chooser();
    chooser.setCurrentIndex(0);
    QCOMPARE(chooser.currentText(), q("微信注册"));
}

void BoardFiguresTest::aMarkedProjectIsNoticedOnceARun() {
    Desktop desktop;
    desktop.open();
    const QString notice = q("注意：抖音 近30天成功率只有 20%（10 次取号）");
    desktop.rent(2);
    QVERIFY2(desktop.message().contains(notice), qPrintable(desktop.message()));
    desktop.rentalEnds();
    // It stays in sight with the rental's outcome.
    QCOMPARE(desktop.message(), q("已取到 1 个号码  ") + notice);
    desktop.rent(2);
    QCOMPARE(desktop.message(), q("正在为 抖音 取 1 个号码…"));
    desktop.rentalEnds();
    QCOMPARE(desktop.message(), q("已取到 1 个号码"));
    // Not under 30 %, and too few rentals: no notice.
    for (int row : {3, 4, 0}) {
        desktop.rent(row);
        QVERIFY2(!desktop.message().contains(q("注意")), qPrintable(desktop.message()));
        desktop.rentalEnds();
    }
}

void BoardFiguresTest::aWaitingRowShowsTheUsualWait() {
    Desktop desktop;
    BoardWindow& window = desktop.open();
    const auto add = [&desktop](const char* id, const char* title, RowState state) {
        BoardRow row;
        row.id = RowId(desktop.board.list.size() + 1);
        row.project = {id, gbk(title), "0.50"};
        row.number = "1390000000" + std::to_string(desktop.board.list.size());
        row.account = gbk(kAccount);
        row.state = state;
        row.rentedAtMs = desktop.board.time.wallMs();
        row.held = true;
        desktop.board.list.push_back(row);
        desktop.board.listener()->rowAdded(desktop.board.list.size() - 1);
    };
    add("1001", "微信注册", RowState::Waiting);
    add("1002", "淘宝", RowState::Waiting);
    add("1003", "抖音", RowState::Waiting);
    add("1001", "微信注册", RowState::Released);
    const auto state = [&window](int row) {
        return window.model().index(row, BoardTableModel::kState).data().toString();
    };
    QVERIFY2(state(0).endsWith(q("  0:00（通常 0:38）")), qPrintable(state(0)));
    QVERIFY2(!state(1).contains(q("通常")), qPrintable(state(1)));
    QVERIFY2(state(2).endsWith(q("（通常 1:02:05）")), qPrintable(state(2)));
    QVERIFY2(!state(3).contains(q("通常")), qPrintable(state(3)));
    const QString tip =
        vorpa::testing::laidOut(
            window.model().index(0, BoardTableModel::kState).data(Qt::ToolTipRole).toString())
            .text;
    QVERIFY2(tip.contains(q("中位时间 0:38")), qPrintable(tip));

    // The window with the chooser's list open over it, as each draws itself.
    if (const QString shot = qEnvironmentVariable("VORPA_BOARD_FIGURES_SCREENSHOT");
        !shot.isEmpty()) {
        window.resize(940, 420);
        desktop.chooser().showPopup();
        QWidget* list = desktop.chooser().view()->window();
        QTRY_VERIFY(list->isVisible());
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        painter.drawPixmap(window.mapFromGlobal(list->mapToGlobal(QPoint(0, 0))), list->grab());
        painter.end();
        QVERIFY(picture.save(shot));
    }
}

void BoardFiguresTest::anotherServicesRentalsUnderTheSameAccountDoNotCount() {
    Desktop desktop;
    const std::int64_t hour = 60 * 60 * kSecond;
    // The same account name at another service: 淘宝 there would lift it over 5 rentals, 微信注册
    // there would pull it to half.
    desktop.history.rentals("1002", "淘宝", times(10, 15), 0, kAccount, hour, "https://b.example");
    desktop.history.rentals("1001", "微信注册", {}, 12, kAccount, hour, "https://b.example");
    // Rentals recorded without a service count for none: 美团 would fall to 1 of 19, marked.
    desktop.history.rentals("1005", "美团", {}, 10, kAccount, hour, "");
    BoardWindow& window = desktop.open();
    QCOMPARE(window.projectItemText(0), q("微信注册  92% · 0:38"));
    QCOMPARE(window.projectItemText(1), q("淘宝"));
    QCOMPARE(window.projectItemText(4), q("美团  11% · 0:05"));
    QVERIFY(!vorpa::testing::laidOut(window.projectItemToolTip(4)).text.contains(q("成功率低于")));
}

void BoardFiguresTest::aNewRecordIsReadIn() {
    Desktop desktop;
    BoardWindow& window = desktop.open();
    QCOMPARE(window.projectItemText(1), q("淘宝"));
    desktop.history.rentals("1002", "淘宝", {}, 1);
    QSignalSpy shown(&desktop.shell->boardFigures(), &BoardFigures::figuresShown);
    desktop.shell->historyRecorded();
    QVERIFY(shown.wait(10'000));
    QCOMPARE(window.projectItemText(1), q("淘宝  80% · 0:15"));
}

QTEST_MAIN(BoardFiguresTest)
