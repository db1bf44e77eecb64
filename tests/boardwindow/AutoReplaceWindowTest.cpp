// 自动换号 in the board window: the switch beside the count, the rows it leaves and what the
// window says when a run ends, against vorpa-sim whose first numbers never receive an SMS.

#include "tests/boardwindow/AutoReplaceWindowTest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>

#include "sim/SimServer.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "tests/support/WiredBoard.h"
#include "util/SettingsSnapshot.h"
#include "util/SettingsTable.h"

using namespace vorpa;
using namespace std::chrono_literals;
using vorpa::testing::gbk;
using vorpa::testing::WiredBoard;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// vorpa-sim whose first `silent` numbers never get an SMS (the others at once), and the program
// with its board window shown, pz.ini holding `settings`.
struct Session {
    Session(int silent, const std::string& settings) {
        const QString path = folder.filePath(QStringLiteral("pz.ini"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::fromStdString(gbk(settings)));
        }
        file.close();
        sim::SimOptions options;
        options.smsDelay = 0ms;
        options.silentRentals = silent;
        options.maxNumbers = 20;
        options.seed = 5;
        server = std::make_unique<sim::SimServer>(std::move(options));
        server->start();
        // 37 requests 5 ms apart: a silent number gives up within a fraction of a second.
        wired = std::make_unique<WiredBoard>(vorpa::testing::testSettings(
            server->baseUrl(),
            {.settingsFilePath = QFile::encodeName(path).toStdString(), .pollWaitMs = 5}));
        wired->board->useSettings(SettingsSnapshot::read(QFile::encodeName(path).toStdString()));
        wired->window->show();
    }

    // Logs in, picks 微信注册, sets the count, switches 自动换号 on (unless `replace` is false)
    // and clicks 取号.
    void start(int count, bool replace = true) {
        QVERIFY(wired->logIn("vorpa", "vorpa123"));
        wired->window->refreshLogin();
        QVERIFY(wired->choose(q("微信注册")));
        wired->setCount(count);
        auto* box = wired->control<QCheckBox>("选择框_自动换号");
        QVERIFY(box != nullptr);
        box->setChecked(replace);
        auto* rent = wired->control<QAbstractButton>("按钮_取号");
        QVERIFY(rent != nullptr && rent->isEnabled());
        QTest::mouseClick(rent, Qt::LeftButton);
    }

    QString message() { return wired->control<QLabel>("标签_消息")->text(); }
    std::size_t rowsIn(RowState state) {
        const auto& rows = wired->rows();
        return static_cast<std::size_t>(std::count_if(
            rows.begin(), rows.end(), [state](const BoardRow& r) { return r.state == state; }));
    }

    QTemporaryDir folder;
    std::unique_ptr<sim::SimServer> server;
    std::unique_ptr<WiredBoard> wired;
};

}  // namespace

void AutoReplaceWindowTest::silentNumbersAreReplacedUntilTheCodeArrives() {
    Session s(2, "");
    s.start(1);
    QTRY_COMPARE_WITH_TIMEOUT(s.message(), q("自动换号完成（已收到 1/1 个验证码，共取号 3 个）"),
                              20000);
    QCOMPARE(s.rowsIn(RowState::Released), 2u);
    QCOMPARE(s.rowsIn(RowState::Arrived), 1u);
    QTRY_VERIFY(s.server->heldNumbers("vorpa").empty());
}

void AutoReplaceWindowTest::theRentalCapOfPzIniStopsItAndSaysSo() {
    Session s(10, "[号码面板]\r\n最多取号倍数=2\r\n换号加黑=1\r\n");
    s.start(1);
    QTRY_COMPARE_WITH_TIMEOUT(
        s.message(), q("自动换号已停止：已达取号上限 2 个（已收到 0/1 个验证码，共取号 2 个）"),
        20000);
    // The end is the last word: told once the last number is blacklisted.
    QCOMPARE(s.rowsIn(RowState::Blacklisted), 2u);
    QVERIFY(s.wired->board->idle());
    QVERIFY(s.server->heldNumbers("vorpa").empty());
}

void AutoReplaceWindowTest::aSpendCapThatIsNoAmountRentsNothing() {
    Session s(0, "[号码面板]\r\n金额上限=很多\r\n");
    s.start(1);
    QCOMPARE(s.message(),
             q("pz.ini 中 [号码面板] 金额上限 不是金额（例如 5 或 2.50），未开始自动换号"));
    QVERIFY(s.wired->rows().empty());
    QVERIFY(s.server->heldNumbers("vorpa").empty());
}

void AutoReplaceWindowTest::switchingItOffStopsTheReplacing() {
    Session s(10, "");
    s.start(1);
    QTRY_VERIFY(!s.wired->rows().empty());
    s.wired->control<QCheckBox>("选择框_自动换号")->setChecked(false);
    QCOMPARE(s.message(), q("自动换号已停止（已收到 0/1 个验证码，共取号 1 个）"));
    QVERIFY(!s.wired->board->replacing());
    // The number rented goes on as an ordinary row: it gives up, and nothing replaces it.
    QTRY_VERIFY_WITH_TIMEOUT(s.rowsIn(RowState::Released) == 1, 20000);
    QCOMPARE(s.wired->rows().size(), 1u);
}

void AutoReplaceWindowTest::autoCopyPutsEachCodeOnTheClipboardAndIsKept() {
    Session s(0, "[号码面板]\r\n自动复制验证码=1\r\n");
    auto* box = s.wired->control<QCheckBox>("选择框_自动复制验证码");
    QVERIFY(box != nullptr);
    QVERIFY(box->isChecked());  // as pz.ini says
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    s.start(1, false);
    QTRY_COMPARE_WITH_TIMEOUT(s.rowsIn(RowState::Arrived), 1u, 20000);
    const QString code = QString::fromStdString(s.wired->rows().front().code);
    QVERIFY(!code.isEmpty());
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), code);
    QVERIFY(s.message().endsWith(q("（已复制）")));

    // Switched off, it is kept in pz.ini at once.
    box->setChecked(false);
    const std::string path =
        QFile::encodeName(s.folder.filePath(QStringLiteral("pz.ini"))).toStdString();
    QVERIFY(!SettingsSnapshot::read(path).get(setting::kBoardAutoCopyCode));
    box->setChecked(true);
    QVERIFY(SettingsSnapshot::read(path).get(setting::kBoardAutoCopyCode));
}

QTEST_MAIN(AutoReplaceWindowTest)
