// A whole user session on the real window, wired as main() wires it, against vorpa-sim: every
// step is what a user does (typing, clicking, picking, ticking, closing message boxes), and
// every check reads what the window shows.

#include "tests/session/SessionWindowTest.h"
#include "actions/AccountActions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "account/Login.h"
#include "app/events/EventTable.h"
#include "app/mainwindow/QtMainWindow.h"
#include "sim/SimServer.h"
#include "state/AppState.h"
#include "tests/support/MessageBoxCloser.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "tests/support/WiredProgram.h"
#include "util/Encoding.h"

using namespace vorpa;
using namespace std::chrono_literals;
using enum vorpa::ControlId;

namespace {

using vorpa::testing::gbk;
using vorpa::testing::MessageBoxCloser;
using vorpa::testing::testSettings;

// "12.50" for 1250 cents, as the service writes amounts.
QString yuan(std::int64_t cents) {
    return QString::asprintf("%lld.%02lld", static_cast<long long>(cents / 100),
                             static_cast<long long>(cents % 100));
}

// The program as main() puts it together, with short polling waits.
struct Program : testing::WiredProgram {
    Program(const std::string& baseUrl, const std::string& iniPath)
        : WiredProgram(testSettings(baseUrl, {.settingsFilePath = iniPath, .pollWaitMs = 30})) {}
};

// What the user does with the window, control by control; the controls are found by name.
class User {
  public:
    explicit User(QtMainWindow& window) : window_(window) {}

    template <typename Widget = QWidget>
    Widget* control(ControlId id) const {
        return window_.findChild<Widget*>(QString::fromUtf8(controlName(id)));
    }

    void type(ControlId edit, const QString& text) { QTest::keyClicks(control(edit), text); }
    // What an input method hands over once composed (an emoji from the picker, say).
    void commit(ControlId edit, const QString& text) {
        control(edit)->setFocus();
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(control(edit), &event);
    }
    void click(ControlId control) { QTest::mouseClick(this->control(control), Qt::LeftButton); }

    // Opens the chooser's list and clicks the item in the given row.
    void choose(int row) {
        auto* combo = control<QComboBox>(组合框1);
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }

  private:
    QtMainWindow& window_;
};

// Whether the SMS box holds the project's SMS with a code of four to six digits in place of
// "{code}".
bool isSmsOfProject(const std::string& smsBox, const sim::SimProject& project) {
    const QString pattern = QString::fromStdString(project.smsTemplate);
    const qsizetype at = pattern.indexOf(QStringLiteral("{code}"));
    if (at < 0) {
        return false;
    }
    const QRegularExpression sms(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(pattern.left(at)) + QStringLiteral("[0-9]{4,6}") +
        QRegularExpression::escape(pattern.mid(at + 6))));
    return sms.match(QString::fromStdString(localToUtf8(smsBox))).hasMatch();
}

bool isMobileNumber(const std::string& text) {
    return text.size() == 11 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void SessionWindowTest::wholeSessionAgainstTheSimulator() {
    sim::SimOptions options;
    options.smsDelay = 150ms;
    sim::SimServer server(std::move(options));
    QVERIFY(server.start() > 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string iniPath =
        QFile::encodeName(dir.filePath(QStringLiteral("pz.ini"))).toStdString();

    // The demo projects as the chooser lists them, by ID.
    std::vector<sim::SimProject> projects = sim::demoData().projects;
    std::sort(projects.begin(), projects.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    QVERIFY(projects.size() >= 2);

    Program program(server.baseUrl(), iniPath);
    QtMainWindow& window = *program.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MessageBoxCloser boxes;
    User user(window);
    for (const ControlId id : allControls()) {
        QVERIFY2(user.control(id) != nullptr, controlName(id).data());
    }
    auto status = [&] { return window.statusText(1); };
    auto balance = [&](const std::string& account) {
        return server.balanceCents(account).value_or(-1);
    };

    // 1. Log in: the chooser lists the projects, the first one's ID is in the project box.
    user.type(编辑框_用户名, QStringLiteral("vorpa"));
    user.type(编辑框_密码, QStringLiteral("vorpa123"));
    user.click(按钮_登陆);
    QCOMPARE(boxes.take(), QStringList{QString::fromUtf8("登陆成功")});
    auto* combo = user.control<QComboBox>(组合框1);
    QCOMPARE(combo->count(), static_cast<int>(projects.size()));
    for (int row = 0; row < combo->count(); ++row) {
        QCOMPARE(combo->itemText(row),
                 QString::fromStdString(projects[static_cast<std::size_t>(row)].title));
    }
    QCOMPARE(window.editText(编辑框_项目ID), std::to_string(projects[0].id));

    // 2. Pick the second project, then make it the default.
    constexpr int kPicked = 1;
    const sim::SimProject& project = projects[kPicked];
    user.choose(kPicked);
    QTRY_COMPARE(window.editText(编辑框_项目ID), std::to_string(project.id));
    user.click(按钮_设为默认项目);
    QCOMPARE(status(), gbk("已设置\"1\"为默认"));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("pz.ini"))));

    // 3. The balance, in a message box.
    const std::int64_t startBalance = balance("vorpa");
    user.click(按钮_查询);
    QCOMPARE(boxes.take(), QStringList{QString::fromUtf8("当前余额为:100.00元")});
    QCOMPARE(startBalance, std::int64_t{100'00});

    // What the rentals cost in the end. A number rented is charged at once; one given back
    // before its SMS arrived is refunded. Whether the SMS beat a click depends on timing, so
    // the refunds are read from the simulator's books, and only ever a whole price.
    std::int64_t charged = 0;
    auto rent = [&] {
        const std::int64_t before = balance("vorpa");
        user.click(按钮_获取号码);
        charged += project.price;
        return before - balance("vorpa");
    };
    auto refundOfRelease = [&](auto&& release) {
        const std::int64_t before = balance("vorpa");
        release();
        const std::int64_t refund = balance("vorpa") - before;
        charged -= refund;
        return refund;
    };

    // 4. Rent a number with automatic copying ticked: the number is on the clipboard too.
    user.click(选择框_自动复制手机号);
    QVERIFY(window.isChecked(选择框_自动复制手机号));
    QVERIFY(!window.isChecked(选择框_接第二条));
    QCOMPARE(rent(), project.price);
    const std::string first = window.editText(编辑框_手机号码);
    QVERIFY2(isMobileNumber(first), first.c_str());
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(first));
    QCOMPARE(status(), gbk("手机号已自动复制到剪贴板"));
    QCOMPARE(server.heldNumbers("vorpa"), std::vector<std::string>{first});

    // 5. Poll for the SMS: the box ends with the project's SMS and its code; the number is
    //    released with it, unrefunded, and no keyword message replaced the polling's progress,
    //    which is cleared at the end.
    user.click(按钮_获取短信);
    QTRY_VERIFY2_WITH_TIMEOUT(isSmsOfProject(window.editText(编辑框_短信内容), project),
                              localToUtf8(window.editText(编辑框_短信内容)).c_str(), 20'000);
    QCOMPARE(status(), std::string());
    QVERIFY(server.heldNumbers("vorpa").empty());
    QCOMPARE(balance("vorpa"), startBalance - charged);

    // 6. Rent again, blacklist the number (which gives it back), clear the blacklist.
    QCOMPARE(rent(), project.price);
    QVERIFY(isMobileNumber(window.editText(编辑框_手机号码)));
    const std::int64_t blacklistRefund = refundOfRelease([&] { user.click(按钮_加黑号码); });
    QVERIFY(blacklistRefund == 0 || blacklistRefund == project.price);
    QCOMPARE(status(), gbk("加黑成功"));
    QCOMPARE(window.editText(编辑框_手机号码), std::string());
    user.click(按钮_释放黑名单);
    QCOMPARE(status(), gbk("清空成功"));

    // 7. Rent and release that number; then releasing all finds nothing left.
    QCOMPARE(rent(), project.price);
    QVERIFY(isMobileNumber(window.editText(编辑框_手机号码)));
    const std::int64_t releaseRefund = refundOfRelease([&] { user.click(按钮_释放指定号码); });
    QVERIFY(releaseRefund == 0 || releaseRefund == project.price);
    QCOMPARE(status(), gbk("当前号码已成功释放"));
    QCOMPARE(window.editText(编辑框_手机号码), std::string());
    user.click(按钮_释放全部号码);
    QCOMPARE(status(), gbk("无需释放,当前已无号码可释放"));
    QVERIFY(server.heldNumbers("vorpa").empty());

    // 8. Check the downline and transfer 10 to it: the balance shown is the start balance less
    //    the rentals and the transfer, and the downline got the 10.
    const std::int64_t downlineBalance = balance("vorpa2");
    user.type(编辑框_对方账号, QStringLiteral("vorpa2"));
    user.type(编辑框_转帐金额, QStringLiteral("10"));
    user.click(按钮_下线查询);
    QCOMPARE(status(), gbk("对方是你的下线"));
    user.click(按钮_转帐);
    QCOMPARE(status(), gbk("恭喜你转帐成功"));
    user.click(按钮_查询);
    const std::int64_t expected = startBalance - charged - 10'00;
    QCOMPARE(boxes.take(), QStringList{QString::fromUtf8("当前余额为:") + yuan(expected) +
                                       QString::fromUtf8("元")});
    QCOMPARE(balance("vorpa"), expected);
    QCOMPARE(balance("vorpa2"), downlineBalance + 10'00);

    // 9. The receiving list: the no-data message while nothing is held, then the held number's
    //    line in the SMS box.
    user.click(按钮_取号码列表);
    QCOMPARE(status(), gbk("没有数据"));
    QCOMPARE(window.editText(编辑框_短信内容), std::string("no_data"));
    rent();
    const std::string held = window.editText(编辑框_手机号码);
    QVERIFY(isMobileNumber(held));
    user.click(按钮_取号码列表);
    const std::string line = window.editText(编辑框_短信内容);
    const std::string lineStart =
        held + "|" + std::to_string(project.id) + "|" + gbk(project.title) + "|";
    QVERIFY2(line == lineStart + gbk("等待短信") || line == lineStart + gbk("短信已到达"),
             localToUtf8(line).c_str());

    // 10. Esc closes the window; the program then lets its state go as main() does. The last
    //     message box took the activation with it, so the user brings the window to the front
    //     first (a click does not activate a window on the offscreen platform).
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isOpen());
    QVERIFY(!window.isVisible());
    program.state.releaseGlobals();
    program.state.releaseGlobals();  // a second call does nothing
    QCOMPARE(boxes.take(), QStringList());
}

void SessionWindowTest::passwordGbkCannotHoldIsNotSent() {
    auto requests = std::make_shared<std::atomic<int>>(0);
    sim::SimOptions options;
    options.log = [requests](const std::string&) { ++*requests; };
    sim::SimServer server(std::move(options));
    QVERIFY(server.start() > 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Program program(server.baseUrl(),
                    QFile::encodeName(dir.filePath(QStringLiteral("pz.ini"))).toStdString());
    QtMainWindow& window = *program.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MessageBoxCloser boxes;
    User user(window);

    // "vorpa123?" is not the password; nothing goes out, and the user is told why.
    user.type(编辑框_用户名, QStringLiteral("vorpa"));
    user.type(编辑框_密码, QStringLiteral("vorpa123"));
    user.commit(编辑框_密码, QString::fromUtf8("😀"));
    user.click(按钮_登陆);
    QCOMPARE(boxes.take(), QStringList{QString::fromUtf8(kPasswordNotLocalMessage.data(),
                                                         kPasswordNotLocalMessage.size())});
    QCOMPARE(requests->load(), 0);
    QCOMPARE(program.state.login().token, std::string());

    // Without it, the same click logs in.
    QTest::keyClick(user.control(编辑框_密码), Qt::Key_Backspace);
    user.click(按钮_登陆);
    QCOMPARE(boxes.take(), QStringList{QString::fromUtf8("登陆成功")});
    QVERIFY(requests->load() > 0);
}

QTEST_MAIN(SessionWindowTest)
