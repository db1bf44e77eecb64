// What the user does reaches the logic as control events, and only that: clicks, the chooser's
// item-selected event, the press on 标签3; responsive waits dispatch input and end on close.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "tests/mainwindow/InputTest.h"

#include <sys/prctl.h>
#include "tests/mainwindow/WindowTestSupport.h"

using namespace vorpa;
using namespace vorpa::window_test;
using enum vorpa::ControlId;

namespace {

const ControlId kButtons[] = {
    按钮_登陆,         按钮_查询,       按钮_下线查询,   按钮_转帐,
    按钮_设为默认项目, 按钮_获取号码,   按钮_加黑号码,   按钮_释放指定号码,
    按钮_释放全部号码, 按钮_释放黑名单, 按钮_取号码列表, 按钮_获取短信,
};

const QString kChosen = eventText(组合框1, ControlEvent::ItemSelected);

void fillChooser(QtMainWindow& window) {
    window.insertComboItem(0, gbk("项目甲"));
    window.insertComboItem(1, gbk("项目乙"));
    window.insertComboItem(2, gbk("项目丙"));
}

// Picks the item with the mouse from the opened drop-down list.
void clickItem(QComboBox* combo, int row) {
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

void InputTest::buttonsRaiseClicked() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    EventLog log(*window);
    QStringList expected;
    for (const ControlId id : kButtons) {
        QTest::mouseClick(find(*window, id), Qt::LeftButton);
        expected << eventText(id, ControlEvent::Clicked);
    }
    // The space bar clicks the focused button too.
    find(*window, 按钮_转帐)->setFocus();
    QTest::keyClick(find(*window, 按钮_转帐), Qt::Key_Space);
    expected << eventText(按钮_转帐, ControlEvent::Clicked);
    QCOMPARE(log.events, expected);

    // Check boxes and labels other than 标签3 have no events.
    log.events.clear();
    for (const ControlId id :
         {选择框_接第二条, 选择框_自动复制手机号, 标签1, 标签2, 透明标签1, 分组框1}) {
        QTest::mouseClick(find(*window, id), Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    QCOMPARE(log.events, QStringList());
    QVERIFY(window->isChecked(选择框_接第二条));
    QVERIFY(window->isChecked(选择框_自动复制手机号));
}

// From the first character typed into the password box the process holds a password it keeps
// for the next login: no core dump may carry it, whatever happens later to the box.
void InputTest::typedPasswordKeepsTheProcessOutOfCoreDumps() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    QCOMPARE(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);  // as the process started
    QTest::keyClicks(find(*window, 编辑框_用户名), QStringLiteral("vorpa"));
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    QTest::keyClicks(find(*window, 编辑框_密码), QStringLiteral("s"));
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    find<QLineEdit>(*window, 编辑框_密码)->clear();
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

void InputTest::chooserReportsEachUserChoice() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    fillChooser(*window);
    auto* combo = find<QComboBox>(*window, 组合框1);
    // The handler sees the combo box with the new selection already shown.
    QStringList seen;
    window->setEventHandler([&](ControlId id, ControlEvent event) {
        seen << eventText(id, event) + QStringLiteral(" at %1 showing %2")
                                           .arg(window->comboSelection())
                                           .arg(combo->currentText());
    });
    const QString atTwo = kChosen + QStringLiteral(" at 2 showing ") + QString::fromUtf8("项目丙");

    clickItem(combo, 2);
    QTRY_COMPARE(seen, QStringList{atTwo});
    QVERIFY(!combo->view()->isVisible());

    // Choosing the selected item again counts as a choice of its own.
    clickItem(combo, 2);
    QTRY_COMPARE(seen, (QStringList{atTwo, atTwo}));
    QCoreApplication::processEvents();
    QCOMPARE(seen.size(), 2);
}

void InputTest::chooserKeyboardChoice() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    fillChooser(*window);
    window->setComboSelection(0);
    auto* combo = find<QComboBox>(*window, 组合框1);
    EventLog log(*window);

    // In the opened list: Down to the next item, Enter accepts it.
    combo->setFocus();
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTRY_COMPARE(log.events, QStringList{kChosen});
    QCOMPARE(window->comboSelection(), 1);

    // Escape closes the list without a choice, and leaves the window open.
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QTRY_VERIFY(!combo->view()->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(log.events, QStringList{kChosen});
    QCOMPARE(window->comboSelection(), 1);
    QVERIFY(window->isOpen());
}

void InputTest::chooserIgnoresProgramAndTyping() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    EventLog log(*window);
    fillChooser(*window);
    auto* combo = find<QComboBox>(*window, 组合框1);
    for (const int position : {1, 2, -1, 7}) {
        window->setComboSelection(position);
    }
    QCOMPARE(window->comboSelection(), 2);

    // Typing, even an item's very text, changes nothing until the edit is finished; text that
    // names no item changes nothing when it is, by Enter, by Tab or by a click elsewhere.
    combo->setFocus();
    combo->lineEdit()->clear();
    typeText(combo, QString::fromUtf8("项目甲"));
    QCOMPARE(combo->currentText(), QString::fromUtf8("项目甲"));
    QCOMPARE(window->comboSelection(), 2);
    typeText(combo, QStringLiteral("x"));
    QTest::keyClick(combo, Qt::Key_Return);
    QTest::keyClick(combo, Qt::Key_Tab);
    combo->setFocus();
    combo->lineEdit()->clear();
    typeText(combo, QString::fromUtf8("项目"));
    QTest::mouseClick(find(*window, 编辑框_用户名), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), find(*window, 编辑框_用户名));

    window->clearComboItems();
    fillChooser(*window);
    QCoreApplication::processEvents();
    QCOMPARE(log.events, QStringList());
    QCOMPARE(window->comboSelection(), -1);

    // The chooser itself still reports the next real choice.
    clickItem(combo, 0);
    QTRY_COMPARE(log.events, QStringList{kChosen});
}

void InputTest::typedTitleIsAChoice_data() {
    QTest::addColumn<int>("finish");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("click elsewhere") << 0;
}

void InputTest::typedTitleIsAChoice() {
    QFETCH(int, finish);
    const auto window = showActiveWindow();
    QVERIFY(window);
    fillChooser(*window);
    window->setComboSelection(0);
    auto* combo = find<QComboBox>(*window, 组合框1);
    QStringList seen;
    window->setEventHandler([&](ControlId id, ControlEvent event) {
        seen << eventText(id, event) + QStringLiteral(" at %1").arg(window->comboSelection());
    });

    // An item's exact title typed and the edit finished: the selection moves to that item and
    // the move is reported like a pick from the list, once.
    combo->setFocus();
    combo->lineEdit()->clear();
    typeText(combo, QString::fromUtf8("项目丙"));
    QCOMPARE(window->comboSelection(), 0);
    if (finish != 0) {
        QTest::keyClick(combo, Qt::Key(finish));
    } else {
        QTest::mouseClick(find(*window, 编辑框_用户名), Qt::LeftButton);
    }
    QTRY_COMPARE(seen, QStringList{kChosen + QStringLiteral(" at 2")});
    QCOMPARE(combo->currentText(), QString::fromUtf8("项目丙"));
    QCoreApplication::processEvents();
    QCOMPARE(seen.size(), 1);

    // The title of the item already selected changes nothing, so raises nothing.
    combo->setFocus();
    combo->lineEdit()->clear();
    typeText(combo, QString::fromUtf8("项目丙"));
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(window->comboSelection(), 2);
}

void InputTest::wheelNeedsTheFocus() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    fillChooser(*window);
    window->setComboSelection(1);
    auto* combo = find<QComboBox>(*window, 组合框1);
    EventLog log(*window);
    QWidget* userBox = find(*window, 编辑框_用户名);
    userBox->setFocus();

    // Over the edit field and over the arrow, both ways: the chooser neither moves nor takes the
    // focus.
    const QPoint arrow(combo->width() - 4, combo->height() / 2);
    for (const int notches : {1, -1, -3}) {
        turnWheel(combo->lineEdit(), notches);
        turnWheel(combo, notches, arrow);
    }
    QCoreApplication::processEvents();
    QCOMPARE(window->comboSelection(), 1);
    QCOMPARE(log.events, QStringList());
    QCOMPARE(QApplication::focusWidget(), userBox);

    // Once the user has put the focus into it, each notch moves the selection by one item and
    // reports it; at the end of the list a further notch does nothing.
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    QVERIFY(combo->hasFocus());
    turnWheel(combo->lineEdit(), -1);
    QTRY_COMPARE(log.events, QStringList{kChosen});
    QCOMPARE(window->comboSelection(), 2);
    turnWheel(combo, -1, arrow);
    turnWheel(combo, 1, arrow);
    QTRY_COMPARE(log.events, (QStringList{kChosen, kChosen}));
    QCOMPARE(window->comboSelection(), 1);
}

void InputTest::arrowKeysChooseWhenFocused() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    fillChooser(*window);
    window->setComboSelection(0);
    auto* combo = find<QComboBox>(*window, 组合框1);
    QStringList seen;
    window->setEventHandler([&](ControlId id, ControlEvent event) {
        seen << eventText(id, event) + QStringLiteral(" at %1").arg(window->comboSelection());
    });
    const auto at = [](int position) { return kChosen + QStringLiteral(" at %1").arg(position); };

    // As a focused drop-down does: each key that moves the selection reports the move; a key
    // that cannot move it (Up on the first item) reports nothing.
    combo->setFocus();
    QStringList expected;
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_Up, -1},   {Qt::Key_Down, 1},   {Qt::Key_Down, 2},
        {Qt::Key_Down, -1}, {Qt::Key_PageUp, 1}, {Qt::Key_PageDown, 2},
    };
    for (const auto& [key, reportedAt] : steps) {
        QTest::keyClick(combo, key);
        if (reportedAt >= 0) {
            expected << at(reportedAt);
        }
        QTRY_COMPARE(seen, expected);
    }
    QCoreApplication::processEvents();
    QCOMPARE(seen, expected);
    QCOMPARE(window->comboSelection(), 2);
    QVERIFY(!combo->view()->isVisible());
}

void InputTest::registerLabelActsOnPress() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    EventLog log(*window);
    auto* label = find<QLabel>(*window, 标签3);
    const QPoint inside(24, 14);

    QTest::mousePress(label, Qt::LeftButton, {}, inside);
    QCOMPARE(log.events, QStringList{eventText(标签3, ControlEvent::Pressed)});
    QTest::mouseRelease(label, Qt::LeftButton, {}, inside);
    QTest::mouseClick(label, Qt::RightButton, {}, inside);
    QCOMPARE(log.events, QStringList{eventText(标签3, ControlEvent::Pressed)});
}

void InputTest::openUrlReachesDesktopHandler() {
    UrlCatcher browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    const auto window = showActiveWindow();
    QVERIFY(window);
    const std::string url = "http://127.0.0.1:8080/reg.html?refer_uid=qemvo7";
    window->openUrl(url);
    QCOMPARE(browser.urls, QList<QUrl>{QUrl(QString::fromStdString(url))});

    // Wired as the program wires it: the press opens the page before the button is released.
    window->setEventHandler([&](ControlId id, ControlEvent event) {
        if (id == 标签3 && event == ControlEvent::Pressed) {
            window->openUrl(url);
        }
    });
    QTest::mousePress(find(*window, 标签3), Qt::LeftButton, {}, QPoint(24, 14));
    QCOMPARE(browser.urls.size(), 2);
    QTest::mouseRelease(find(*window, 标签3), Qt::LeftButton, {}, QPoint(24, 14));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(browser.urls.size(), 2);
}

void InputTest::waitDispatchesInput() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    bool waiting = false;
    QStringList handledDuringWait;
    window->setEventHandler([&](ControlId id, ControlEvent event) {
        if (waiting) {
            handledDuringWait << eventText(id, event);
        }
    });
    QTimer::singleShot(0, window.get(),
                       [&] { QTest::mouseClick(find(*window, 按钮_查询), Qt::LeftButton); });
    waiting = true;
    const bool stillOpen = window->waitResponsive(20);
    waiting = false;
    QVERIFY(stillOpen);
    QCOMPARE(handledDuringWait, QStringList{eventText(按钮_查询, ControlEvent::Clicked)});
}

void InputTest::closingEndsWaitAtOnce() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    // Esc in an edit box during a ten-minute wait: the wait ends at once with false.
    QTimer::singleShot(0, window.get(), [&] {
        QWidget* edit = find(*window, 编辑框_手机号码);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    QVERIFY(!window->waitResponsive(600'000));
    QVERIFY(!window->isOpen());
    // A wait asked for after the close does not wait at all.
    QVERIFY(!window->waitResponsive(600'000));
}

void InputTest::closingEndsNestedWaits() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    QList<bool> innerResults;
    // A click during the outer wait starts a second waiting operation, nested inside it; the
    // window is closed while that one waits.
    window->setEventHandler([&](ControlId, ControlEvent) {
        QTimer::singleShot(0, window.get(), [&] { window->close(); });
        innerResults << window->waitResponsive(600'000);
    });
    QTimer::singleShot(0, window.get(),
                       [&] { QTest::mouseClick(find(*window, 按钮_获取短信), Qt::LeftButton); });
    QVERIFY(!window->waitResponsive(600'000));
    QCOMPARE(innerResults, QList<bool>{false});
}

void InputTest::closedWindowIsInert() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    EventLog log(*window);
    window->setEditText(编辑框_项目ID, "101");
    window->insertComboItem(0, gbk("项目甲"));
    window->setComboSelection(0);
    window->insertTableRow(-1);
    window->setStatusText(1, gbk("登陆成功"));
    QVERIFY(window->close());
    QVERIFY(!window->isOpen());

    // Reads give neutral values; writes change nothing; no control raises an event.
    QCOMPARE(window->editText(编辑框_项目ID), std::string());
    QCOMPARE(window->comboSelection(), -1);
    QCOMPARE(window->comboItemCount(), 0);
    QCOMPARE(window->comboItemText(0), std::string());
    QCOMPARE(window->tableRowCount(), 0);
    QCOMPARE(window->statusText(1), std::string());
    window->setEditText(编辑框_项目ID, "202");
    window->clearComboItems();
    window->setStatusText(1, "x");
    QCOMPARE(window->insertComboItem(0, "x"), -1);
    QCOMPARE(window->insertTableRow(0), -1);
    QVERIFY(!window->copyToClipboard("x"));
    QCOMPARE(find<QLineEdit>(*window, 编辑框_项目ID)->text(), QStringLiteral("101"));
    QCOMPARE(find<QComboBox>(*window, 组合框1)->count(), 1);

    // No message box opens for a closed window: showMessage returns by itself.
    bool boxAppeared = false;
    QTimer::singleShot(0, window.get(), [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            boxAppeared = true;
            box->close();
        }
    });
    window->showMessage(gbk("登陆成功"));
    QCoreApplication::processEvents();
    QVERIFY(!boxAppeared);

    QTest::mouseClick(find(*window, 按钮_登陆), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(log.events, QStringList());
}

QTEST_MAIN(InputTest)
