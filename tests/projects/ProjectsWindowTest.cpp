// The login-then-projects path on the real window (offscreen) against vorpa-sim: the chooser
// lists the projects, picking one fills the project ID box, and the default survives a restart.

#include "tests/projects/ProjectsWindowTest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/events/EventTable.h"
#include "app/mainwindow/QtMainWindow.h"
#include "sim/SimServer.h"
#include "tests/mainwindow/WindowTestSupport.h"
#include "tests/projects/ProjectReplies.h"
#include "tests/support/MessageBoxCloser.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "tests/support/WiredProgram.h"
#include "util/Encoding.h"

using namespace vorpa;
using enum vorpa::ControlId;

namespace {

using vorpa::testing::gbk;
using vorpa::testing::testSettings;

template <typename Widget = QWidget>
Widget* find(const QWidget& window, ControlId id) {
    return window.findChild<Widget*>(QString::fromUtf8(controlName(id)));
}

// One run of the program: its state and its window wired through the event table.
struct ProgramRun : testing::WiredProgram {
    ProgramRun(const std::string& baseUrl, const std::string& iniPath)
        : WiredProgram(testSettings(baseUrl, {.settingsFilePath = iniPath})) {}
};

// Types the demo account's credentials and clicks the login button; gives the message shown.
QString logIn(QtMainWindow& window) {
    QTest::keyClicks(find<QLineEdit>(window, 编辑框_用户名), QStringLiteral("vorpa"));
    QTest::keyClicks(find<QLineEdit>(window, 编辑框_密码), QStringLiteral("vorpa123"));
    vorpa::testing::MessageBoxCloser boxes;
    QTest::mouseClick(find(window, 按钮_登陆), Qt::LeftButton);
    return boxes.texts().value(0);
}

// The user opens the chooser's list and clicks the item.
void chooseItem(QComboBox* combo, int row) {
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

struct DemoProject {
    QString id;
    QString title;
};

std::vector<DemoProject> demoProjectsById() {
    auto projects = sim::demoData().projects;
    std::sort(projects.begin(), projects.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    std::vector<DemoProject> result;
    for (const auto& project : projects) {
        result.push_back({QString::number(project.id), QString::fromStdString(project.title)});
    }
    return result;
}

}  // namespace

void ProjectsWindowTest::loginListsProjectsAndDefaultSurvivesRestart() {
    sim::SimServer server;
    QVERIFY(server.start() > 0);
    testing::TempDir dir;
    const auto expected = demoProjectsById();
    QVERIFY(expected.size() >= 3);

    auto first = std::make_unique<ProgramRun>(server.baseUrl(), dir.file("pz.ini"));
    QCOMPARE(logIn(*first->window), QString::fromUtf8("登陆成功"));

    auto* combo = find<QComboBox>(*first->window, 组合框1);
    auto* projectBox = find<QLineEdit>(*first->window, 编辑框_项目ID);
    QCOMPARE(combo->count(), static_cast<int>(expected.size()));
    for (int i = 0; i < combo->count(); ++i) {
        QCOMPARE(combo->itemText(i), expected[static_cast<std::size_t>(i)].title);
        QCOMPARE(first->window->comboItemText(i),
                 gbk(expected[static_cast<std::size_t>(i)].title.toStdString()));
    }
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(projectBox->text(), expected[0].id);

    chooseItem(combo, 2);
    QTRY_COMPARE(projectBox->text(), expected[2].id);

    QTest::mouseClick(find(*first->window, 按钮_设为默认项目), Qt::LeftButton);
    QCOMPARE(first->window->statusText(1), gbk("已设置\"2\"为默认"));
    first.reset();

    ProgramRun second(server.baseUrl(), dir.file("pz.ini"));
    QCOMPARE(logIn(*second.window), QString::fromUtf8("登陆成功"));
    QCOMPARE(find<QComboBox>(*second.window, 组合框1)->currentIndex(), 2);
    QCOMPARE(find<QLineEdit>(*second.window, 编辑框_项目ID)->text(), expected[2].id);
}

void ProjectsWindowTest::idBoxAndSavedDefaultFollowOnlyChoices() {
    sim::SimServer server;
    QVERIFY(server.start() > 0);
    testing::TempDir dir;
    const auto expected = demoProjectsById();
    QVERIFY(expected.size() >= 4);
    ProgramRun run(server.baseUrl(), dir.file("pz.ini"));
    QCOMPARE(logIn(*run.window), QString::fromUtf8("登陆成功"));
    // Back to the main window once the message box is gone.
    run.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(run.window.get()));
    auto* combo = find<QComboBox>(*run.window, 组合框1);
    auto* projectBox = find<QLineEdit>(*run.window, 编辑框_项目ID);
    auto* setDefault = find(*run.window, 按钮_设为默认项目);
    QCOMPARE(projectBox->text(), expected[0].id);

    // A wheel turn over the chooser while the user types the user id leaves the project alone.
    QWidget* userBox = find(*run.window, 编辑框_用户名);
    userBox->setFocus();
    window_test::turnWheel(combo->lineEdit(), -2);
    QCoreApplication::processEvents();
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(projectBox->text(), expected[0].id);
    QCOMPARE(QApplication::focusWidget(), userBox);

    // A project's title typed into the chooser and Tab: the ID box and the position saved as the
    // default both name that project.
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, expected[3].title);
    QTest::keyClick(combo, Qt::Key_Tab);
    QTRY_COMPARE(projectBox->text(), expected[3].id);
    QTest::mouseClick(setDefault, Qt::LeftButton);
    QCOMPARE(run.window->statusText(1), gbk("已设置\"3\"为默认"));
    QCOMPARE(combo->itemText(3), expected[3].title);
}

QTEST_MAIN(ProjectsWindowTest)
