// The board window as a user has it: the real main window, state and board against vorpa-sim
// (SMS after a delay of its own per number), offscreen, with the desktop's notification
// service played by the test on a private session bus.

#include "tests/boardwindow/BoardWindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "app/boardwindow/BoardTableModel.h"
#include "seam/ControlId.h"
#include "sim/SimServer.h"
#include "tests/support/ClipboardTakenOver.h"
#include "tests/support/ShownToolTip.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "tests/support/WiredBoard.h"

using namespace vorpa;
using namespace std::chrono_literals;
using vorpa::testing::FakeNotificationService;
using vorpa::testing::WiredBoard;

namespace {

using vorpa::testing::gbk;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
constexpr int kArrivalTimeoutMs = 20000;

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct SessionOptions {
    // Each number's SMS comes after its own delay, drawn from this range with a fixed seed: the
    // codes arrive out of the order the numbers were rented in.
    std::chrono::milliseconds smsDelay = 150ms;
    std::chrono::milliseconds smsDelayUpTo = 1500ms;
    // What pz.ini holds (UTF-8; written as GBK).
    std::string settings;
    bool announce = true;
};

// SMS that never come while a test runs: the numbers stay waiting.
SessionOptions waiting() {
    SessionOptions options;
    options.smsDelay = 120s;
    options.smsDelayUpTo = 0ms;
    return options;
}

// vorpa-sim, and the program with its board window shown, against it.
struct Session {
    explicit Session(SessionOptions options = {}) {
        const QString path = folder.filePath(QStringLiteral("pz.ini"));
        if (!options.settings.empty()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(QByteArray::fromStdString(gbk(options.settings)));
            }
        }
        sim::SimOptions simOptions;
        simOptions.smsDelay = options.smsDelay;
        simOptions.smsDelayUpTo = options.smsDelayUpTo;
        simOptions.seed = 24;
        simOptions.maxNumbers = 20;
        server = std::make_unique<sim::SimServer>(std::move(simOptions));
        server->start();
        AppSettings settings = vorpa::testing::testSettings(
            server->baseUrl(),
            {.settingsFilePath = QFile::encodeName(path).toStdString(), .pollWaitMs = 40});
        settings.announceSms = options.announce;
        wired = std::make_unique<WiredBoard>(std::move(settings));
        window().show();
    }

    BoardWindow& window() { return *wired->window; }
    const std::vector<BoardRow>& rows() { return wired->rows(); }
    std::size_t held() { return server->heldNumbers("vorpa").size(); }

    bool logIn() { return server->port() > 0 && wired->logIn("vorpa", "vorpa123"); }

    template <typename Widget = QWidget>
    Widget* control(const char* name) {
        return wired->control<Widget>(name);
    }

    QTableView* table() { return control<QTableView>("表格_号码"); }

    void click(const char* name) {
        auto* button = control<QAbstractButton>(name);
        QVERIFY2(button != nullptr, name);
        QVERIFY2(button->isEnabled(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Rents `count` numbers for the project titled `title` with 取号 and waits until the
    // rental has ended.
    void rent(const char* title, int count) {
        QVERIFY(wired->choose(q(title)));
        wired->setCount(count);
        const std::size_t before = rows().size();
        click("按钮_取号");
        QTRY_VERIFY(!wired->board->renting());
        QCOMPARE(rows().size(), before + static_cast<std::size_t>(count));
    }

    bool allIn(RowState state) {
        return !rows().empty() && std::all_of(rows().begin(), rows().end(),
                                              [state](auto& r) { return r.state == state; });
    }

    QString cell(int row, int column) {
        return window().model().index(row, column).data().toString();
    }

    // The row alone, and the current one, as a click on it makes it.
    void selectRow(int row) {
        table()->setFocus();
        const QModelIndex index = window().model().index(row, 0);
        table()->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QString balanceShown() { return control<QLabel>("标签_余额")->text(); }

    // The balance the service holds, as the label shows it.
    QString balanceHeld() {
        const std::int64_t cents = server->balanceCents("vorpa").value_or(-1);
        return q("余额：") + QString::number(cents / 100) + QLatin1Char('.') +
               QString::number(cents % 100).rightJustified(2, QLatin1Char('0'));
    }

    QTemporaryDir folder;
    std::unique_ptr<sim::SimServer> server;
    std::unique_ptr<WiredBoard> wired;
};

// The code the simulator put into an SMS: the digits after 验证码 or 校验码.
QString codeIn(const QString& sms) {
    return QRegularExpression(q("(?:验证码|校验码)：?(\\d+)")).match(sms).captured(1);
}

// Waits until everything sent to the notification service before this call has been handled:
// one connection's messages to one peer arrive in order, and so do the replies.
bool handledByTheService() {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                       kService, QStringLiteral("GetServerInformation"));
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call));
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    return finished.wait(10000);
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

void BoardWindowTest::initTestCase() {
    bus_ = std::make_unique<vorpa::testing::PrivateBus>();
    QVERIFY2(!bus_->address().isEmpty(), "dbus-daemon did not start");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void BoardWindowTest::init() {
    service_ = std::make_unique<FakeNotificationService>(bus_->address());
    QVERIFY(service_->registerService());
}

void BoardWindowTest::cleanup() {
    service_.reset();
}

void BoardWindowTest::beforeLoginItSaysSoAndOffersNothing() {
    Session s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window()));
    auto* pages = s.control<QStackedWidget>("页面");
    QCOMPARE(pages->currentWidget()->objectName(), q("页面_未登录"));
    QCOMPARE(s.control<QLabel>("标签_未登录")->text(), q("请先在主窗口登录。"));
    // Nothing to click, choose or type into, and the keys do nothing.
    for (QWidget* widget : s.window().findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QAbstractItemView*>(widget)) {
            QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
        }
    }
    for (QAction* action : s.window().actions()) {
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    }
    QTest::keyClick(&s.window(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(s.rows().empty());
    QVERIFY(!s.wired->board->renting());

    // Logging in in the main window turns the page, and the balance follows.
    QVERIFY(s.logIn());
    QCOMPARE(pages->currentWidget()->objectName(), q("页面_面板"));
    QVERIFY(s.control<QTableView>("表格_号码")->isVisible());
    QTRY_COMPARE(s.balanceShown(), q("余额：100.00"));

    // The balance is the service's text between its markers; the label shows any text as written.
    auto* balanceLabel = s.control<QLabel>("标签_余额");
    const QString hostile = q("余额：<font size=7 color=red>999999</font>");
    balanceLabel->setText(hostile);
    QCOMPARE(vorpa::testing::shownLabel(*balanceLabel).text, hostile);
}

// A project ID typed in full rents that project, as in the main window; text that names no
// project rents nothing and says so.
void BoardWindowTest::aTypedProjectIdChoosesItsProject() {
    Session s(waiting());
    QVERIFY(s.logIn());
    auto* chooser = s.control<QComboBox>("组合框_项目");
    QVERIFY(chooser != nullptr && chooser->lineEdit() != nullptr);
    chooser->lineEdit()->clear();
    QTest::keyClicks(chooser->lineEdit(), QStringLiteral("9999"));
    s.click("按钮_取号");
    QCOMPARE(s.control<QLabel>("标签_消息")->text(), q("请先选择项目"));
    QVERIFY(s.rows().empty());

    chooser->lineEdit()->clear();
    QTest::keyClicks(chooser->lineEdit(), QStringLiteral(" 1002 "));
    s.click("按钮_取号");
    QTRY_VERIFY(!s.wired->board->renting());
    QCOMPARE(s.rows().size(), std::size_t{1});
    QCOMPARE(s.cell(0, BoardTableModel::kProject), q("支付宝"));
}

void BoardWindowTest::codesArriveInTheirRows() {
    Session s;
    QVERIFY(s.logIn());
    QSignalSpy shown(&s.window(), &BoardWindow::smsShown);
    s.rent("淘宝", 3);
    s.rent("京东", 3);
    QTRY_VERIFY_WITH_TIMEOUT(s.allIn(RowState::Arrived), kArrivalTimeoutMs);
    // Each once, and not in the order they were rented: every row took its own SMS.
    QList<int> order;
    for (const QList<QVariant>& arrival : shown) {
        order.append(arrival.first().toInt());
    }
    QList<int> rowsInOrder = order;
    std::sort(rowsInOrder.begin(), rowsInOrder.end());
    QCOMPARE(rowsInOrder, (QList<int>{0, 1, 2, 3, 4, 5}));
    QVERIFY2(order != rowsInOrder, "the drawn delays should mix the arrivals up");

    QStringList numbers;
    QStringList codes;
    for (int row = 0; row < 6; ++row) {
        const QString project = s.cell(row, BoardTableModel::kProject);
        const QString sms = s.cell(row, BoardTableModel::kSms);
        const QString code = s.cell(row, BoardTableModel::kCode);
        // Each row holds the SMS of its own project, with its code.
        QCOMPARE(project, row < 3 ? q("淘宝") : q("京东"));
        QVERIFY2(sms.startsWith(row < 3 ? q("【淘宝网】") : q("【京东】")), qPrintable(sms));
        QCOMPARE(code, codeIn(sms));
        QVERIFY(code.size() >= 4);
        QVERIFY2(s.cell(row, BoardTableModel::kState).startsWith(q("短信已到")),
                 qPrintable(s.cell(row, BoardTableModel::kState)));
        // It stands out.
        QVERIFY(s.window().model().index(row, 0).data(Qt::BackgroundRole).isValid());
        numbers.append(s.cell(row, BoardTableModel::kNumber));
        codes.append(code);
    }
    numbers.removeDuplicates();
    QCOMPARE(numbers.size(), 6);
    // The service gave each number up with its SMS.
    QCOMPARE(s.held(), std::size_t{0});

    // One notice per arrival, each with its code.
    QVERIFY(handledByTheService());
    QStringList noticed;
    for (const FakeNotificationService::Notice& notice : service_->notices) {
        QCOMPARE(notice.summary, q("验证码已到"));
        noticed.append(codeIn(notice.body));
    }
    QCOMPARE(sorted(noticed), sorted(codes));
}

void BoardWindowTest::copyPutsTheCodeOnTheClipboard() {
    Session s;
    QVERIFY(s.logIn());
    s.rent("淘宝", 2);
    QTRY_VERIFY_WITH_TIMEOUT(s.allIn(RowState::Arrived), kArrivalTimeoutMs);
    QClipboard* clipboard = QGuiApplication::clipboard();

    // A click on a code copies it.
    clipboard->setText(QStringLiteral("something else"));
    QTableView* table = s.table();
    const QModelIndex code1 = s.window().model().index(1, BoardTableModel::kCode);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(code1).center());
    QCOMPARE(clipboard->text(), code1.data().toString());
    QCOMPARE(s.window().message(), q("已复制验证码 ") + code1.data().toString());

    // The keys, on the selected row.
    s.selectRow(0);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(clipboard->text(), s.cell(0, BoardTableModel::kCode));
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), s.cell(0, BoardTableModel::kNumber));

    // The buttons.
    s.selectRow(1);
    s.click("按钮_复制号码");
    QCOMPARE(clipboard->text(), s.cell(1, BoardTableModel::kNumber));
    s.click("按钮_复制验证码");
    QCOMPARE(clipboard->text(), s.cell(1, BoardTableModel::kCode));

    // Both rows at once: one a line.
    table->selectAll();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(clipboard->text(), s.cell(0, BoardTableModel::kCode) + QLatin1Char('\n') +
                                    s.cell(1, BoardTableModel::kCode));

    // The context menu holds the row actions with their keys.
    auto* menu = s.window().findChild<QMenu*>(q("菜单_号码"));
    QVERIFY(menu != nullptr);
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        entries.append(action->isSeparator()
                           ? QStringLiteral("-")
                           : action->objectName() + QLatin1Char(' ') +
                                 action->shortcut().toString(QKeySequence::PortableText));
    }
    QCOMPARE(entries, QStringList({q("菜单项_复制号码 Ctrl+C"), q("菜单项_复制验证码 Ctrl+Shift+C"),
                                   QStringLiteral("-"), q("菜单项_释放 Del"),
                                   q("菜单项_加黑 Shift+Del"), QStringLiteral("-"),
                                   q("菜单项_接第二条 Ctrl+K"), q("菜单项_再次获取 Ctrl+R")}));

    // A clipboard that does not keep the code: the board says so.
    const testing::ClipboardTakenOver takenOver;
    QVERIFY(!s.window().copyCode(0));
    QCOMPARE(clipboard->text(), takenOver.kept());
    QCOMPARE(s.window().message(), q("复制失败"));
}

void BoardWindowTest::noticeIsSentOncePerArrival() {
    Session s;
    QVERIFY(s.logIn());
    s.rent("淘宝", 1);
    QTRY_VERIFY_WITH_TIMEOUT(s.allIn(RowState::Arrived), kArrivalTimeoutMs);
    QVERIFY(handledByTheService());
    QCOMPARE(service_->notices.size(), 1);
    const FakeNotificationService::Notice first = service_->notices.first();
    const QString code = s.cell(0, BoardTableModel::kCode);
    QCOMPARE(first.summary, q("验证码已到"));
    QCOMPARE(first.body,
             q("验证码：") + code + QLatin1Char('\n') + s.cell(0, BoardTableModel::kSms));
    QVERIFY(first.actions.contains(QStringLiteral("copy-code")));

    // The notice's own action copies the code.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    service_->invokeAction(first.id, QStringLiteral("copy-code"));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), code);

    // The next arrival brings the next notice, and the first is not sent again.
    s.rent("京东", 1);
    QTRY_VERIFY_WITH_TIMEOUT(s.allIn(RowState::Arrived), kArrivalTimeoutMs);
    QVERIFY(handledByTheService());
    QCOMPARE(service_->notices.size(), 2);
    QCOMPARE(codeIn(service_->notices.last().body), s.cell(1, BoardTableModel::kCode));
}

void BoardWindowTest::noNoticeWhenSwitchedOff() {
    SessionOptions options;
    options.announce = false;
    Session s(options);
    QVERIFY(s.logIn());
    s.rent("淘宝", 2);
    QTRY_VERIFY_WITH_TIMEOUT(s.allIn(RowState::Arrived), kArrivalTimeoutMs);
    QVERIFY(handledByTheService());
    QCOMPARE(service_->notices.size(), 0);
    // The rows still say it.
    QVERIFY(!s.cell(0, BoardTableModel::kCode).isEmpty());
}

void BoardWindowTest::balanceFollowsRentalsAndReleases() {
    Session s(waiting());
    QVERIFY(s.logIn());
    QTRY_COMPARE(s.balanceShown(), q("余额：100.00"));
    s.rent("淘宝", 2);
    QTRY_COMPARE(s.balanceShown(), q("余额：99.20"));
    QCOMPARE(s.balanceShown(), s.balanceHeld());

    // A number given back before its SMS costs nothing.
    s.selectRow(0);
    s.click("按钮_释放");
    QTRY_COMPARE(s.rows()[0].state, RowState::Released);
    QTRY_COMPARE(s.balanceShown(), q("余额：99.60"));
    QCOMPARE(s.balanceShown(), s.balanceHeld());
}

void BoardWindowTest::rowActionsFromKeysAndButtons() {
    Session s(waiting());
    QVERIFY(s.logIn());
    s.rent("淘宝", 4);
    QCOMPARE(s.held(), std::size_t{4});
    QTableView* table = s.table();

    s.selectRow(0);
    QTest::keyClick(table, Qt::Key_Delete);
    QTRY_COMPARE(s.rows()[0].state, RowState::Released);
    QCOMPARE(s.held(), std::size_t{3});

    s.selectRow(1);
    QTest::keyClick(table, Qt::Key_Delete, Qt::ShiftModifier);
    QTRY_COMPARE(s.rows()[1].state, RowState::Blacklisted);

    // Keep for a second SMS of the project chosen above.
    QVERIFY(s.wired->choose(q("京东")));
    s.selectRow(2);
    QTest::keyClick(table, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(s.rows()[2].holdFor.has_value());
    QCOMPARE(s.rows()[2].holdFor->id, std::string("1005"));
    QVERIFY2(s.window()
                 .model()
                 .index(2, BoardTableModel::kProject)
                 .data(Qt::ToolTipRole)
                 .toString()
                 .contains(QStringLiteral("1005")),
             "the row says whom it is kept for");

    // 全部释放 gives back what the board still holds.
    s.click("按钮_全部释放");
    QTRY_VERIFY(std::none_of(s.rows().begin(), s.rows().end(), [](auto& r) { return r.held; }));
    QTRY_VERIFY(s.wired->board->idle());
    QCOMPARE(s.held(), std::size_t{0});
    QVERIFY(!s.control<QAbstractButton>("按钮_全部释放")->isEnabled());

    // 清除已结束 leaves only what still holds a number: nothing here.
    s.click("按钮_清除已结束");
    QCOMPARE(s.window().model().rowCount(), 0);
}

void BoardWindowTest::releaseEverythingEmptiesTheBoard() {
    Session s(waiting());
    QVERIFY(s.logIn());
    s.rent("淘宝", 2);
    // The main window holds one too: the service's release-all takes every number.
    QtMainWindow& main = *s.wired->program.window;
    main.setEditText(ControlId::编辑框_项目ID, "1001");
    QTest::mouseClick(main.findChild<QAbstractButton*>(q("按钮_获取号码")), Qt::LeftButton);
    QTRY_VERIFY(!main.editText(ControlId::编辑框_手机号码).empty());
    QCOMPARE(s.held(), std::size_t{3});

    s.click("按钮_释放账户全部号码");
    QTRY_COMPARE(s.window().model().rowCount(), 0);
    QCOMPARE(s.held(), std::size_t{0});
    QCOMPARE(s.window().message(), q("已成功释放所有号码"));
    QTRY_COMPARE(s.balanceShown(), s.balanceHeld());
}

void BoardWindowTest::rowsSayWhyTheServiceIsAwayAndGoOnWhenItIsBack() {
    Session s(waiting());
    QVERIFY(s.logIn());
    s.rent("淘宝", 2);
    QTRY_VERIFY(s.rows()[0].requests >= 1);

    const int port = s.server->port();
    s.server->stop();
    QTRY_VERIFY(!s.rows()[0].failure.empty());
    const QString why = fromLocal(s.rows()[0].failure);
    QVERIFY2(why.contains(QStringLiteral("127.0.0.1")), qPrintable(why));
    QVERIFY2(s.cell(0, BoardTableModel::kState).contains(why),
             qPrintable(s.cell(0, BoardTableModel::kState)));
    QVERIFY(s.allIn(RowState::Waiting));
    const int asked = s.rows()[0].requests;

    QCOMPARE(s.server->start("127.0.0.1", port), port);
    QTRY_VERIFY(s.rows()[0].failure.empty() && s.rows()[0].requests > asked);
    QVERIFY2(!s.cell(0, BoardTableModel::kState).contains(why),
             qPrintable(s.cell(0, BoardTableModel::kState)));
    QVERIFY(s.allIn(RowState::Waiting));
    QCOMPARE(s.rows().size(), std::size_t{2});  // nothing rented twice
}

void BoardWindowTest::closeReleasesTheWaitingNumbers() {
    Session s(waiting());
    QVERIFY(s.logIn());
    s.rent("淘宝", 3);
    QTRY_VERIFY(
        std::all_of(s.rows().begin(), s.rows().end(), [](auto& r) { return r.requests >= 1; }));
    QCOMPARE(s.held(), std::size_t{3});

    // Closing asks nothing and gives the numbers back.
    QVERIFY(s.window().close());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_COMPARE(s.held(), std::size_t{0});
    QTRY_VERIFY(s.allIn(RowState::Released));
    QTRY_VERIFY(s.wired->board->idle());
    // Polling has stopped: no timer waits.
    QVERIFY(!s.wired->board->driver().armed());
}

void BoardWindowTest::closeKeepsThemWhenTheSettingIsOff() {
    SessionOptions options = waiting();
    options.settings = "[号码面板]\r\n关闭时释放=0\r\n";
    Session s(options);
    QVERIFY(s.logIn());
    s.rent("淘宝", 2);
    QTRY_VERIFY(
        std::all_of(s.rows().begin(), s.rows().end(), [](auto& r) { return r.requests >= 1; }));

    QVERIFY(s.window().close());
    QTRY_VERIFY(s.wired->board->idle());
    QVERIFY(!s.wired->board->driver().armed());
    QCOMPARE(s.held(), std::size_t{2});
    QVERIFY(s.allIn(RowState::Waiting));

    // Shown again, the board goes on asking.
    const int asked = s.rows()[0].requests;
    s.window().show();
    QTRY_VERIFY(s.rows()[0].requests > asked);
}

// The program ends with the board open: its window closes with the main window, and main()
// lets the releases go out after the event loop has ended, before the connection goes.
void BoardWindowTest::programEndLetsTheReleasesOut() {
    Session s(waiting());
    QVERIFY(s.logIn());
    s.rent("淘宝", 3);
    QCOMPARE(s.held(), std::size_t{3});
    s.window().close();
    s.wired->board->finish(10000);
    QVERIFY(s.wired->board->idle());
    QCOMPARE(s.held(), std::size_t{0});
}

void BoardWindowTest::mainWindowNumberIsNoBoardRow() {
    Session s(waiting());
    QVERIFY(s.logIn());
    QtMainWindow& main = *s.wired->program.window;
    main.setEditText(ControlId::编辑框_项目ID, "1001");
    QTest::mouseClick(main.findChild<QAbstractButton*>(q("按钮_获取号码")), Qt::LeftButton);
    QTRY_VERIFY(!main.editText(ControlId::编辑框_手机号码).empty());
    const std::string mainNumber = main.editText(ControlId::编辑框_手机号码);
    QCOMPARE(s.window().model().rowCount(), 0);

    s.rent("淘宝", 1);
    QVERIFY(s.rows()[0].number != mainNumber);
    QCOMPARE(main.editText(ControlId::编辑框_手机号码), mainNumber);
    QCOMPARE(s.wired->program.state.currentNumber(), mainNumber);
}

QTEST_MAIN(BoardWindowTest)
