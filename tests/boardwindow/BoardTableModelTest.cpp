// The board window's table model: what each column says, the elapsed time that runs while a
// row waits and stops when it does not, which rows stand out, and the views told of each
// change, on rows and a clock of the test's own.

#include "tests/boardwindow/BoardTableModelTest.h"

#include <QFont>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <vector>

#include "app/boardwindow/BoardTableModel.h"
#include "tests/support/IdleBoard.h"
#include "tests/support/ShownToolTip.h"
#include "tests/support/TestText.h"

using namespace vorpa;
using vorpa::testing::gbk;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

constexpr std::int64_t kStart = 1'700'000'000'000;

// An SMS written to pass for a large red code of its own and to load a local image.
constexpr const char* kHostileSms =
    "<table bgcolor=red><tr><td><font size=7>验证码 999999</font><img src=/tmp/x.png></td></tr>"
    "</table>";

// A board whose rows and clock the test sets; it takes no action.
class ScriptedBoard : public vorpa::testing::IdleBoard {
  public:
    ScriptedBoard() {
        loggedIn_ = true;
        time.setWallMs(kStart);
    }

    BoardRow& add(const char* number) {
        BoardRow row;
        row.id = nextId++;
        row.project = {"1003", gbk("淘宝"), "0.40"};
        row.number = number;
        row.account = gbk("小明");
        row.rentedAtMs = time.wallMs();
        row.held = !row.number.empty();
        list.push_back(row);
        return list.back();
    }

    RowId nextId = 1;
};

QString cell(const BoardTableModel& model, int row, int column, int role = Qt::DisplayRole) {
    return model.index(row, column).data(role).toString();
}

// The characters a cell's tooltip shows.
QString tipShown(const BoardTableModel& model, int row, int column) {
    return vorpa::testing::laidOut(cell(model, row, column, Qt::ToolTipRole)).text;
}

}  // namespace

void BoardTableModelTest::elapsedText_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing yet") << qint64(0) << QStringLiteral("0:00");
    QTest::newRow("under a second") << qint64(999) << QStringLiteral("0:00");
    QTest::newRow("seconds") << qint64(42'000) << QStringLiteral("0:42");
    QTest::newRow("minutes") << qint64(725'000) << QStringLiteral("12:05");
    QTest::newRow("an hour and more") << qint64(3'753'000) << QStringLiteral("1:02:33");
}

void BoardTableModelTest::elapsedText() {
    QFETCH(qint64, ms);
    QFETCH(QString, shown);
    QCOMPARE(BoardTableModel::elapsedText(ms), shown);
}

void BoardTableModelTest::waitingRowCountsAndTicks() {
    ScriptedBoard board;
    BoardTableModel model(board, nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.tick());

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    board.add("13800000001").requests = 3;
    model.rowAdded(0);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(cell(model, 0, BoardTableModel::kNumber), q("13800000001"));
    QCOMPARE(cell(model, 0, BoardTableModel::kProject), q("淘宝"));
    QCOMPARE(tipShown(model, 0, BoardTableModel::kProject), q("项目 1003"));
    QCOMPARE(tipShown(model, 0, BoardTableModel::kNumber), q("账号 小明"));

    board.time.advance(5'000);
    QCOMPARE(cell(model, 0, BoardTableModel::kState), q("等待短信 3/37  0:05"));
    // A tick repaints the state column of the waiting rows, nothing else.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    board.time.advance(1'000);
    QVERIFY(model.tick());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, BoardTableModel::kState));
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(0, BoardTableModel::kState));
    QCOMPARE(cell(model, 0, BoardTableModel::kState), q("等待短信 3/37  0:06"));
}

void BoardTableModelTest::timeStopsWhenTheRowStopsWaiting() {
    ScriptedBoard board;
    BoardTableModel model(board, nullptr);
    board.add("13800000001");
    model.rowAdded(0);
    board.time.advance(7'000);
    board.list[0].state = RowState::GaveUp;
    model.rowChanged(0);
    board.time.advance(60'000);
    QCOMPARE(cell(model, 0, BoardTableModel::kState), q("已放弃  0:07"));
    QVERIFY(!model.tick());  // nothing waits: nothing to repaint

    // Asked again, the time runs on from the rental.
    board.list[0].state = RowState::Waiting;
    model.rowChanged(0);
    QCOMPARE(cell(model, 0, BoardTableModel::kState), q("等待短信 0/37  1:07"));
    QVERIFY(model.tick());
}

void BoardTableModelTest::arrivedRowStandsOut() {
    ScriptedBoard board;
    BoardTableModel model(board, nullptr);
    board.add("13800000001");
    board.add("13800000002");
    model.rowAdded(0);
    model.rowAdded(1);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    board.time.advance(12'000);
    BoardRow& row = board.list[1];
    row.state = RowState::Arrived;
    row.held = false;
    row.sms = gbk("【淘宝网】验证码4821，\r\n您正在注册成为淘宝用户");
    row.code = "4821";
    model.rowChanged(1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(1, BoardTableModel::kCode));

    QCOMPARE(cell(model, 1, BoardTableModel::kState), q("短信已到  0:12"));
    QCOMPARE(cell(model, 1, BoardTableModel::kCode), q("4821"));
    // One line in the table, the whole SMS in its tooltip.
    QCOMPARE(cell(model, 1, BoardTableModel::kSms),
             q("【淘宝网】验证码4821， 您正在注册成为淘宝用户"));
    QCOMPARE(tipShown(model, 1, BoardTableModel::kSms),
             q("【淘宝网】验证码4821，\n您正在注册成为淘宝用户"));
    for (int column = 0; column < BoardTableModel::kColumnCount; ++column) {
        QVERIFY(model.index(1, column).data(Qt::BackgroundRole).isValid());
        QVERIFY(!model.index(0, column).data(Qt::BackgroundRole).isValid());
    }
    QVERIFY(model.index(1, BoardTableModel::kCode).data(Qt::FontRole).value<QFont>().bold());
}

void BoardTableModelTest::reasonAndRefusalAreShown() {
    ScriptedBoard board;
    BoardTableModel model(board, nullptr);
    BoardRow& waiting = board.add("13800000001");
    waiting.requests = 2;
    waiting.failure = gbk("无法连接服务 127.0.0.1:9");
    BoardRow& refused = board.add("");
    refused.state = RowState::Refused;
    refused.refusal = "max_count_disable";
    model.rowsReset();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(cell(model, 0, BoardTableModel::kState),
             q("等待短信 2/37  0:00（无法连接服务 127.0.0.1:9）"));
    QCOMPARE(tipShown(model, 0, BoardTableModel::kState), q("无法连接服务 127.0.0.1:9"));
    // A refused rental has no number and no time, and is greyed out.
    QCOMPARE(cell(model, 1, BoardTableModel::kNumber), QString());
    QCOMPARE(cell(model, 1, BoardTableModel::kState), q("已经达到了可以获取手机号的最大数量"));
    QVERIFY(model.index(1, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());
}

void BoardTableModelTest::resetKeepsTheTimesOfTheRowsThatStay() {
    ScriptedBoard board;
    BoardTableModel model(board, nullptr);
    board.add("13800000001");
    board.add("13800000002");
    model.rowAdded(0);
    model.rowAdded(1);
    board.time.advance(3'000);
    board.list[1].state = RowState::Released;
    board.list[1].held = false;
    model.rowChanged(1);
    board.list[0].state = RowState::Released;
    board.list[0].held = false;
    model.rowChanged(0);
    board.time.advance(9'000);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    board.list.erase(board.list.begin());
    model.rowsReset();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(cell(model, 0, BoardTableModel::kNumber), q("13800000002"));
    QCOMPARE(cell(model, 0, BoardTableModel::kState), q("已释放  0:03"));
}

// Whoever sends an SMS to a rented number writes its text, and the service writes the project
// and the reasons: each tooltip shows them as the characters they are, never laid out as HTML.
void BoardTableModelTest::hostileTextShowsAsWritten_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    const QString sms = q(kHostileSms);
    QTest::newRow("sms") << int(BoardTableModel::kSms) << sms;
    QTest::newRow("project") << int(BoardTableModel::kProject)
                             << q("项目 <img src=/tmp/x.png>，保留给项目 <b>1005</b>");
    QTest::newRow("reason") << int(BoardTableModel::kState)
                            << q("<font color=red size=7>余额不足</font>");
    QTest::newRow("account") << int(BoardTableModel::kNumber) << q("账号 <i>小明</i>");
}

void BoardTableModelTest::hostileTextShowsAsWritten() {
    QFETCH(int, column);
    QFETCH(QString, shown);
    ScriptedBoard board;
    BoardRow& row = board.add("13800000001");
    row.project.id = "<img src=/tmp/x.png>";
    row.holdFor = BoardProject{"<b>1005</b>", gbk("京东"), "0.40"};
    row.account = gbk("<i>小明</i>");
    row.failure = gbk("<font color=red size=7>余额不足</font>");
    row.sms = gbk(kHostileSms);
    row.code = "999999";
    BoardTableModel model(board, nullptr);
    model.rowsReset();
    QTableView view;
    view.setModel(&model);
    view.resize(900, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const vorpa::testing::ShownToolTip tip =
        vorpa::testing::shownToolTip(view, model.index(0, column));
    QCOMPARE(tip.text, shown);
    QVERIFY2(!tip.rich, "the text laid nothing out");
}

// A number taken over from a rental vorpa-cli made (which knows no title) names its project
// by its ID rather than by nothing.
void BoardTableModelTest::aProjectWithoutTitleShowsItsId() {
    ScriptedBoard board;
    BoardTableModel model(board, nullptr);
    board.add("13800000001");
    board.add("13800000002").project = {"1001", "", ""};
    model.rowAdded(0);
    model.rowAdded(1);
    QCOMPARE(cell(model, 0, BoardTableModel::kProject), q("淘宝"));
    QCOMPARE(cell(model, 1, BoardTableModel::kProject), q("1001"));
}

QTEST_MAIN(BoardTableModelTest)
