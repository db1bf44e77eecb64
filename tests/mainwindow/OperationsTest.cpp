// The MainWindow operations on the real widgets: bounds rules, GBK bytes in and out, the
// message box, the clipboard and the dispatch of pending input.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/widgets/AfterFirstPaint.h"
#include "tests/mainwindow/OperationsTest.h"
#include "tests/mainwindow/WindowTestSupport.h"
#include "tests/support/ClipboardTakenOver.h"
#include "tests/support/ProjectRows.h"
#include "util/Encoding.h"

using namespace vorpa;
using namespace vorpa::window_test;
using enum vorpa::ControlId;

namespace {

// Takes the length from the string, not from a terminator, so bytes after a NUL survive; the
// "ASCII up to a NUL" row compares all five of its bytes this way.
QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string text(const QByteArray& bytes) {
    return bytes.toStdString();
}

// Passes the running count as the position, so each item is appended and item i reads 项目 followed
// by i. comboSelectionIsBounded builds its expected field text from the same pattern.
void fillChooser(QtMainWindow& window, int count) {
    for (int i = 0; i < count; ++i) {
        window.insertComboItem(i, gbk("项目") + std::to_string(i));
    }
}

// What a message box showed, seen while it was open.
struct SeenBox {
    // Stays false when no box was found; showMessageBox checks it before it looks at the other
    // fields.
    bool shown = false;
    QString title;
    QString text;
    // The defaults from here down differ from what showMessageBox expects (NoIcon, one button,
    // PlainText, ApplicationModal, no parent), so a record that was never filled cannot pass for a
    // correct box.
    QMessageBox::Icon icon = QMessageBox::Information;
    int buttonCount = 0;
    QMessageBox::StandardButtons standardButtons;
    Qt::TextFormat textFormat = Qt::AutoText;
    Qt::WindowModality modality = Qt::NonModal;
    bool hasParent = true;
};

// Looks at the modal message box once it is up, then closes it with its OK button.
void inspectMessageBoxWhenShown(SeenBox& seen, int attemptsLeft = 1000) {
    // The timer fires from whichever event loop runs next, so the caller has to arm it before it
    // opens the box. The record is held by reference and must outlive the retries, while each
    // retry carries its own copy of the count.
    QTimer::singleShot(0, qApp, [&seen, attemptsLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            // Counts down from 1000 to 0, which makes 1001 looks at most. After that it gives up
            // and leaves the record untouched instead of rescheduling for ever.
            if (attemptsLeft > 0) {
                inspectMessageBoxWhenShown(seen, attemptsLeft - 1);
            }
            return;
        }
        // The values are matched to the SeenBox fields by position, so a field added or moved
        // there needs the same change here.
        seen = {true,
                box->windowTitle(),
                box->text(),
                box->icon(),
                static_cast<int>(box->buttons().size()),
                box->standardButtons(),
                box->textFormat(),
                box->windowModality(),
                box->parentWidget() != nullptr};
        // The click ends the box, so it comes after everything has been copied out of it.
        box->button(QMessageBox::Ok)->click();
    });
}

}  // namespace

void OperationsTest::comboSelectionIsBounded_data() {
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("selected");
    QTest::newRow("first") << 3 << 0 << 0;
    QTest::newRow("last") << 3 << 2 << 2;
    // A request past the end falls back to the last item: with three items both 3 and 99 select
    // item 2.
    QTest::newRow("just past the end") << 3 << 3 << 2;
    QTest::newRow("far past the end") << 3 << 99 << 2;
    QTest::newRow("none") << 3 << -1 << -1;
    // Anything below zero clears the selection and reads back as -1, not as the number that was
    // passed.
    QTest::newRow("below none") << 3 << -5 << -1;
    // With no items there is no last one to fall back to, so even 0 leaves the selection at -1.
    QTest::newRow("empty list, 0") << 0 << 0 << -1;
    QTest::newRow("empty list, 3") << 0 << 3 << -1;
    QTest::newRow("empty list, -5") << 0 << -5 << -1;
}

void OperationsTest::comboSelectionIsBounded() {
    QFETCH(int, itemCount);
    QFETCH(int, requested);
    QFETCH(int, selected);
    QtMainWindow window;
    EventLog log(window);
    fillChooser(window, itemCount);
    // Starts the three-item rows from a selected item, so that "none" and "below none" have to
    // take away a selection that exists.
    window.setComboSelection(1);
    window.setComboSelection(requested);
    QCOMPARE(window.comboSelection(), selected);
    // The field shows the selected item's text, or nothing.
    const auto* combo = find<QComboBox>(window, 组合框1);
    QCOMPARE(combo->currentText(),
             selected < 0 ? QString() : QString::fromUtf8("项目%1").arg(selected));
    // Lets queued events run before the log is checked, so a late one would be seen too. Selecting
    // from the program must not be reported as if the user had done it.
    QCoreApplication::processEvents();
    QCOMPARE(log.events, QStringList());
}

void OperationsTest::insertComboItem() {
    QtMainWindow window;
    auto* combo = find<QComboBox>(window, 组合框1);
    // Into an empty list: the list still has no selection, and what the user typed stays.
    combo->setEditText(QStringLiteral("typed"));
    // The return value is the position the item really got. The later request for 5 in a list of
    // one therefore gives 1, and -1 stands for nothing inserted.
    QCOMPARE(window.insertComboItem(0, gbk("项目甲")), 0);
    QCOMPARE(window.comboSelection(), -1);
    QCOMPARE(combo->currentText(), QStringLiteral("typed"));

    // Past the end appends; a negative position inserts nothing.
    QCOMPARE(window.insertComboItem(5, gbk("项目乙")), 1);
    QCOMPARE(window.insertComboItem(-1, gbk("项目丙")), -1);
    QCOMPARE(window.comboItemCount(), 2);

    // Inserting before the selected item keeps that item selected.
    window.setComboSelection(1);
    // The selected 项目乙 moves from index 1 to index 2, and the reported selection has to move with
    // it.
    QCOMPARE(window.insertComboItem(0, gbk("项目丁")), 0);
    QCOMPARE(window.comboSelection(), 2);
    QCOMPARE(window.comboItemText(2), gbk("项目乙"));

    // 甲 went in first, 乙 was appended and 丁 was put in front. 丙, refused because of its negative
    // position, must not turn up.
    const std::string expected[] = {gbk("项目丁"), gbk("项目甲"), gbk("项目乙")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(window.comboItemText(i), expected[i]);
        // The window takes and gives GBK bytes while the widget holds Unicode, so both sides are
        // checked for each item.
        QCOMPARE(combo->itemText(i), QString::fromStdString(localToUtf8(expected[i])));
        QCOMPARE(combo->itemData(i), QVariant(0));
    }
}

void OperationsTest::comboItemTextAndClear() {
    QtMainWindow window;
    // Bytes that are no valid GBK come back exactly as given.
    const std::string odd = "\x81\x20\xff";
    window.insertComboItem(0, gbk("项目甲"));
    window.insertComboItem(1, odd);
    // Converting these bytes to Unicode and back would not restore them, so this passes only if
    // the bytes as given can still be had.
    QCOMPARE(window.comboItemText(1), odd);
    // With two items, -1 and 2 lie just outside the list on either side; both read as the empty
    // text.
    QCOMPARE(window.comboItemText(-1), std::string());
    QCOMPARE(window.comboItemText(2), std::string());

    // Selects an item first, so that clearing has both a selection and a field text to remove.
    window.setComboSelection(0);
    window.clearComboItems();
    QCOMPARE(window.comboItemCount(), 0);
    QCOMPARE(window.comboSelection(), -1);
    QCOMPARE(window.comboItemText(0), std::string());
    QCOMPARE(find<QComboBox>(window, 组合框1)->currentText(), QString());
}

void OperationsTest::tableRowsAndCells() {
    QtMainWindow window;
    const QAbstractItemModel* table = find<QTableView>(window, 超级列表框1)->model();
    // In the table a negative position appends: -1 gives row 0 in the empty table and -7 then
    // gives row 1. This differs from insertComboItem, where a negative position inserts nothing.
    // Position 99 with three rows present appends as well and gives 3.
    QCOMPARE(window.insertTableRow(-1), 0);
    QCOMPARE(window.insertTableRow(-7), 1);
    QCOMPARE(window.insertTableRow(0), 0);
    QCOMPARE(window.insertTableRow(99), 3);
    QCOMPARE(window.tableRowCount(), 4);

    // Long enough to show a cell cut to some fixed length; it has to come back whole.
    const std::string longTitle(10000, 'T');
    window.setTableCell(0, 0, "1001");
    window.setTableCell(0, 1, gbk("微信"));
    window.setTableCell(1, 1, longTitle);
    QCOMPARE(window.tableCell(0, 0), std::string("1001"));
    QCOMPARE(window.tableCell(0, 1), gbk("微信"));
    QCOMPARE(table->index(0, 1).data().toString(), QString::fromUtf8("微信"));
    QCOMPARE(window.tableCell(1, 1), longTitle);
    QCOMPARE(window.tableCell(1, 0), std::string());  // a cell never written

    // Cells that do not exist: nothing is written, the empty text is read.
    window.setTableCell(4, 0, "x");
    window.setTableCell(0, 2, "x");
    window.setTableCell(-1, 0, "x");
    // Writing one past the last row or column must not make the table grow.
    QCOMPARE(window.tableRowCount(), 4);
    QCOMPARE(table->columnCount(), 2);
    // Only the first pair needs its type spelled out; the others take it from there. Row 4 is one
    // past the four rows and column 2 one past the two columns.
    for (const auto& [row, column] : {std::pair{4, 0}, {-1, 0}, {0, 2}, {0, -1}}) {
        QCOMPARE(window.tableCell(row, column), std::string());
    }

    window.clearTable();
    QCOMPARE(window.tableRowCount(), 0);
    QCOMPARE(window.tableCell(0, 0), std::string());
    // Clearing removes the rows but keeps both columns, so the table can be filled again.
    QCOMPARE(table->columnCount(), 2);
}

namespace {

using ProjectList = vorpa::testing::ProjectPairs;
using vorpa::testing::fillOneByOne;
using vorpa::testing::rowsOf;

// Everything the chooser and the table show, through the window and through the widgets.
QStringList shownBy(QtMainWindow& window) {
    // Reads each value twice, from the window's calls and from the widgets' own models, so two
    // windows compare equal only if both views agree. projectRowsFillBoth relies on the selection
    // line being the first.
    const auto* combo = find<QComboBox>(window, 组合框1);
    const QAbstractItemModel* table = find<QTableView>(window, 超级列表框1)->model();
    QStringList shown{QStringLiteral("selection %1, edit field \"%2\"")
                          .arg(window.comboSelection())
                          .arg(combo->currentText())};
    for (int i = 0; i < window.comboItemCount(); ++i) {
        // Bytes from the window are written as hex because titles that are not valid GBK could not
        // be told apart reliably once turned into text.
        shown << QStringLiteral("item %1: %2 = %3, data %4")
                     .arg(i)
                     .arg(QString::fromLatin1(bytes(window.comboItemText(i)).toHex()))
                     .arg(combo->itemText(i))
                     .arg(combo->itemData(i).toString());
    }
    for (int r = 0; r < window.tableRowCount(); ++r) {
        shown << QStringLiteral("row %1: %2 %3 = %4 %5")
                     .arg(r)
                     .arg(QString::fromLatin1(bytes(window.tableCell(r, 0)).toHex()))
                     .arg(QString::fromLatin1(bytes(window.tableCell(r, 1)).toHex()))
                     .arg(table->index(r, 0).data().toString())
                     .arg(table->index(r, 1).data().toString());
    }
    // Counts the rows in the model itself, which would give away rows that tableRowCount does not
    // report.
    shown << QStringLiteral("%1 model rows").arg(table->rowCount());
    return shown;
}

}  // namespace

void OperationsTest::projectRowsFillBoth_data() {
    QTest::addColumn<ProjectList>("before");  // item 1 selected when there is one, text typed
    QTest::addColumn<ProjectList>("projects");
    QTest::newRow("empty list") << ProjectList{} << ProjectList{};
    QTest::newRow("empty list replaces one") << ProjectList{{"1", "old"}} << ProjectList{};
    // Covers an ID that contains quote characters, which must stay part of it, and a project with
    // an empty title.
    QTest::newRow("three projects")
        << ProjectList{} << ProjectList{{"1001", gbk("微信注册")}, {"\"A7\"", "x"}, {"1003", ""}};
    // Four rows give way to two, so any row left over from the earlier list would show.
    QTest::newRow("replaces a longer list")
        << ProjectList{{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}}
        << ProjectList{{"9", gbk("新")}, {"8", "b"}};
    // The two projects titled "same" must stay two entries, each with its own ID.
    QTest::newRow("bytes no GBK reader takes, equal titles")
        << ProjectList{{"1", "x"}}
        << ProjectList{{"7", "\x81\x20\xff"}, {"8", "same"}, {"9", "same"}};
}

// The batch shows exactly what clearing and inserting one by one shows, with no selection, an
// empty edit field and no item-selected event.
void OperationsTest::projectRowsFillBoth() {
    QFETCH(ProjectList, before);
    QFETCH(ProjectList, projects);
    QtMainWindow batch;
    QtMainWindow oneByOne;
    // Brings both windows into the same state, so that any later difference comes from the way the
    // new rows were put in.
    for (QtMainWindow* window : {&batch, &oneByOne}) {
        window->show();
        fillOneByOne(*window, before);
        // With a single earlier item the request for 1 falls back to item 0, so that row too
        // starts with a selection to lose; with no items there is none.
        window->setComboSelection(1);
        find<QComboBox>(*window, 组合框1)->setEditText(QStringLiteral("typed"));
    }
    // Attached after the setup, so that only events from the batch call are recorded.
    EventLog log(batch);

    batch.setProjectRows(rowsOf(projects));
    fillOneByOne(oneByOne, projects);
    QCoreApplication::processEvents();

    const QStringList shown = shownBy(batch);
    QCOMPARE(shown, shownBy(oneByOne));
    // Equal output alone would also pass if both windows had wrongly kept the old selection or the
    // typed text, so the expected state is spelled out.
    QCOMPARE(shown.first(), QStringLiteral("selection -1, edit field \"\""));
    QCOMPARE(batch.comboItemCount(), static_cast<int>(projects.size()));
    QCOMPARE(log.events, QStringList());

    // The two controls share the rows, yet each changes on its own afterwards.
    batch.insertComboItem(0, "first");
    // An item added to the chooser must not appear in the table, and clearing the table must not
    // empty the chooser. With three projects the chooser holds 4 items while the table goes from 3
    // rows to 0.
    QCOMPARE(batch.tableRowCount(), static_cast<int>(projects.size()));
    batch.clearTable();
    QCOMPARE(batch.comboItemCount(), static_cast<int>(projects.size()) + 1);
    QCOMPARE(batch.comboItemText(0), std::string("first"));
}

void OperationsTest::projectRowsOfAnotherWidthChangeNothing() {
    QtMainWindow window;
    window.setProjectRows(rowsOf({{"1", "a"}}));
    window.setComboSelection(0);
    // Taken with a row present and selected, so a partial change to the rows, the selection or the
    // edit field would show in the comparison.
    const QStringList before = shownBy(window);
    TextRows wide(3);
    wide.appendRow({"1", "2", "3"});
    // Three columns do not fit the two-column table, so the whole set is refused and the earlier
    // rows stay.
    window.setProjectRows(std::move(wide));
    QCOMPARE(shownBy(window), before);
}

void OperationsTest::lastTableRowWith() {
    QtMainWindow window;
    window.setProjectRows(rowsOf({{"1", "ab"}, {"2", "a"}, {"3", "ab"}, {"4", ""}}));
    // Rows 0 and 2 both hold "ab"; the search gives the last one.
    QCOMPARE(window.lastTableRowWith(1, "ab"), 2);
    // Only a whole cell matches: "a" finds row 1 and not the later "ab" in row 2, and "b", which
    // occurs only inside "ab", finds nothing.
    QCOMPARE(window.lastTableRowWith(1, "a"), 1);
    // The empty text is matched like any other, so it finds the empty title in row 3.
    QCOMPARE(window.lastTableRowWith(1, ""), 3);
    QCOMPARE(window.lastTableRowWith(1, "b"), -1);
    QCOMPARE(window.lastTableRowWith(0, "3"), 2);
    // A column that does not exist gives -1, the same as no match.
    QCOMPARE(window.lastTableRowWith(2, "ab"), -1);
    window.close();
    // The same search gave 2 before the window was closed; afterwards it must find nothing and
    // still be callable.
    QCOMPARE(window.lastTableRowWith(1, "ab"), -1);
}

void OperationsTest::statusParts() {
    QtMainWindow window;
    // The checks below rely on the labels being found in part order, with parts[0] as part 0 and
    // parts[1] as part 1.
    const QList<QLabel*> parts = find(window, 状态条1)->findChildren<QLabel*>();
    QCOMPARE(parts.size(), 2);

    window.setStatusText(1, gbk("获取成功"));
    QCOMPARE(window.statusText(1), gbk("获取成功"));
    QCOMPARE(parts[1]->text(), QString::fromUtf8("获取成功"));

    // With two parts, 2 is one past the last and -1 lies before the first; writes to both are
    // dropped and reads give the empty text.
    for (const int part : {2, -1}) {
        window.setStatusText(part, gbk("不该出现"));
        QCOMPARE(window.statusText(part), std::string());
    }
    // Both real parts still hold their texts, so neither refused write landed in a neighbouring
    // part.
    QCOMPARE(window.statusText(0), gbk("状态："));
    QCOMPARE(window.statusText(1), gbk("获取成功"));
    QCOMPARE(parts[0]->text(), QString::fromUtf8("状态："));
    QCOMPARE(parts[1]->text(), QString::fromUtf8("获取成功"));

    // Reply texts are shown as they are, never as markup.
    window.setStatusText(1, "<b>1</b>");
    QCOMPARE(parts[1]->textFormat(), Qt::PlainText);
    QCOMPARE(window.statusText(1), std::string("<b>1</b>"));
}

void OperationsTest::editTextRoundTrip_data() {
    QTest::addColumn<ControlId>("id");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("shown");  // null: not checked
    // The box shows a line break as a single LF while editText still gives CR LF, so the bytes and
    // the shown text have separate columns.
    QTest::newRow("SMS with CR LF and Chinese")
        << 编辑框_短信内容 << bytes(gbk("【平台】验证码：1234\r\n请勿泄露"))
        << QString::fromUtf8("【平台】验证码：1234\n请勿泄露");
    QTest::newRow("SMS blank lines")
        << 编辑框_短信内容 << QByteArray("a\r\n\r\nb\r\n") << QStringLiteral("a\n\nb\n");
    QTest::newRow("SMS lone LF") << 编辑框_短信内容 << QByteArray("x\ny") << QStringLiteral("x\ny");
    QTest::newRow("SMS lone CR") << 编辑框_短信内容 << QByteArray("x\ry") << QString();
    QTest::newRow("SMS not_receive")
        << 编辑框_短信内容 << QByteArray("not_receive") << QStringLiteral("not_receive");
    QTest::newRow("SMS bytes no GBK reader takes")
        << 编辑框_短信内容 << QByteArray("\x81\xff") << QString();
    QTest::newRow("project ID") << 编辑框_项目ID << QByteArray("1001") << QStringLiteral("1001");
    // The literal is split in two because "\001" would be read as one octal escape. The length 5
    // keeps the bytes after the NUL: the box shows just "10", yet all five bytes must be read
    // back.
    QTest::newRow("ASCII up to a NUL") << 编辑框_项目ID
                                       << QByteArray(
                                              "10\0"
                                              "01",
                                              5)
                                       << QStringLiteral("10");
    QTest::newRow("number") << 编辑框_手机号码 << QByteArray("13800138000")
                            << QStringLiteral("13800138000");
    QTest::newRow("number with CR LF") << 编辑框_手机号码 << QByteArray("1380\r\n") << QString();
    QTest::newRow("user id") << 编辑框_用户名 << bytes(gbk("张三")) << QString::fromUtf8("张三");
    QTest::newRow("password") << 编辑框_密码 << QByteArray("p&ss= %") << QStringLiteral("p&ss= %");
    QTest::newRow("other account")
        << 编辑框_对方账号 << bytes(gbk("李四")) << QString::fromUtf8("李四");
    QTest::newRow("amount") << 编辑框_转帐金额 << QByteArray("12.5") << QStringLiteral("12.5");
    QTest::newRow("empty") << 编辑框_短信内容 << QByteArray() << QString(QLatin1String(""));
}

void OperationsTest::editTextRoundTrip() {
    QFETCH(ControlId, id);
    QFETCH(QByteArray, written);
    QFETCH(QString, shown);
    QtMainWindow window;
    // Writes another text first, so the second call has to replace it, and the "empty" row has
    // something to clear.
    window.setEditText(id, "earlier");
    window.setEditText(id, text(written));
    // Until the user edits the box, it has to give back the bytes it was given, even those it
    // cannot show.
    QCOMPARE(bytes(window.editText(id)), written);
    // A null text skips this check, while an empty one that is not null is still compared.
    if (!shown.isNull()) {
        const QWidget* widget = find(window, id);
        const auto* line = qobject_cast<const QLineEdit*>(widget);
        // The rows name controls of two widget classes, so a failed cast to QLineEdit means the
        // multi-line box.
        QCOMPARE(line ? line->text() : qobject_cast<const QPlainTextEdit*>(widget)->toPlainText(),
                 shown);
    }
}

void OperationsTest::editTextAfterUserEdit() {
    // Keyboard focus and typed keys need a window that is shown and active.
    const auto window = showActiveWindow();
    QVERIFY(window);
    // Once the user edits, the box gives what it shows, in GBK, line breaks as CR LF.
    auto* sms = find<QPlainTextEdit>(*window, 编辑框_短信内容);
    window->setEditText(编辑框_短信内容, "abc\r\n");
    sms->setFocus();
    sms->moveCursor(QTextCursor::End);
    typeText(sms, QString::fromUtf8("码"));
    // The box holds "abc", a line break and the typed character; reading turns the break back into
    // CR LF and the character into its GBK bytes.
    QCOMPARE(window->editText(编辑框_短信内容), "abc\r\n" + gbk("码"));

    auto* id = find<QLineEdit>(*window, 编辑框_项目ID);
    window->setEditText(编辑框_项目ID, "10");
    id->setFocus();
    QTest::keyClick(id, Qt::Key_1);
    QCOMPARE(window->editText(编辑框_项目ID), std::string("101"));
    // The text is "10" again, as first written, but now it is read from what the box shows after
    // two edits.
    QTest::keyClick(id, Qt::Key_Backspace);
    QCOMPARE(window->editText(编辑框_项目ID), std::string("10"));
}

void OperationsTest::exactEditTextOfTypedText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exact");
    QTest::newRow("ASCII") << QStringLiteral("vorpa123") << true;
    QTest::newRow("Chinese and Latin") << QString::fromUtf8("密码café") << true;
    // GBK has no code for an emoji or for Hangul, so what was typed cannot be given exactly. The é
    // in the row above does have one.
    QTest::newRow("emoji") << QString::fromUtf8("pw😀") << false;
    QTest::newRow("Hangul") << QString::fromUtf8("pw한") << false;
    // A single NUL makes the text inexact even though the characters around it are plain ASCII.
    QTest::newRow("NUL") << QString(QStringLiteral("abc")).append(QChar(u'\0')).append(u'd')
                         << false;
}

void OperationsTest::exactEditTextOfTypedText() {
    QFETCH(QString, typed);
    QFETCH(bool, exact);
    const auto window = showActiveWindow();
    QVERIFY(window);
    auto* password = find<QLineEdit>(*window, 编辑框_密码);
    password->setFocus();
    // As an input method hands over what it composed (an emoji too), in one piece.
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(password, &commit);
    // Makes sure the box took the whole text first, so that a failure further down concerns the
    // conversion and not the input.
    QCOMPARE(password->text(), typed);
    // This local name hides the bytes() helper for the rest of the function.
    const std::optional<std::string> bytes = window->exactEditText(编辑框_密码);
    QCOMPARE(bytes.has_value(), exact);
    if (exact) {
        QCOMPARE(*bytes, window->editText(编辑框_密码));
        // Exact means that decoding the bytes gives back what was typed, with nothing replaced on
        // the way.
        QCOMPARE(QString::fromStdString(localToUtf8(*bytes)), typed);
    }
    // What the program writes is exact by definition, whatever it holds.
    window->setEditText(编辑框_密码, "p?w");
    // This follows the user's input, so a write from the program has to make an inexact box exact
    // again, as the emoji row shows.
    QCOMPARE(window->exactEditText(编辑框_密码), std::optional<std::string>("p?w"));
}

void OperationsTest::editTextOfOtherControls() {
    QtMainWindow window;
    // Text calls on controls that are not edit boxes do nothing and read as empty. That includes
    // the combo box, although it has an edit field of its own: the field stays empty and the
    // button keeps its caption.
    window.setEditText(按钮_登陆, "x");
    window.setEditText(组合框1, "x");
    QCOMPARE(window.editText(按钮_登陆), std::string());
    QCOMPARE(window.editText(组合框1), std::string());
    QCOMPARE(find<QAbstractButton>(window, 按钮_登陆)->text(), QString::fromUtf8("登陆"));
    QCOMPARE(find<QComboBox>(window, 组合框1)->currentText(), QString());
    QVERIFY(!window.isChecked(按钮_登陆));
}

void OperationsTest::showMessageBox() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    SeenBox seen;
    // Has to come before showMessage: the record is checked as soon as that call returns, so the
    // look and the click must happen while it is still running.
    inspectMessageBoxWhenShown(seen);
    // The tag and the CR LF would both change if the box treated the text as markup; they have to
    // arrive unaltered.
    window->showMessage(gbk("登陆成功<br>\r\n余额：1"));
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QString::fromUtf8("信息："));
    QCOMPARE(seen.text, QString::fromUtf8("登陆成功<br>\r\n余额：1"));
    QCOMPARE(seen.textFormat, Qt::PlainText);
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttonCount, 1);
    QCOMPARE(seen.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    QVERIFY(!seen.hasParent);
    // Closing the message box must not close the main window with it.
    QVERIFY(window->isOpen());
}

void OperationsTest::copyToClipboard() {
    QtMainWindow window;
    QVERIFY(window.copyToClipboard(gbk("13800138000 号")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("13800138000 号"));

    // A clipboard that does not keep the text: the copy has failed.
    const testing::ClipboardTakenOver takenOver;
    QVERIFY(!window.copyToClipboard(gbk("13900139000")));
    // The text the clipboard kept is still there, so the false result agrees with what a paste
    // would give.
    QCOMPARE(QGuiApplication::clipboard()->text(), takenOver.kept());
}

void OperationsTest::processPendingEventsDispatches() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    EventLog log(*window);
    // The click is only queued here. It runs once events are dispatched, so the log stays empty
    // unless the single processPendingEvents call below does that.
    QMetaObject::invokeMethod(
        qApp, [&] { QTest::mouseClick(find(*window, 按钮_取号码列表), Qt::LeftButton); },
        Qt::QueuedConnection);
    window->processPendingEvents();
    QCOMPARE(log.events, QStringList{eventText(按钮_取号码列表, ControlEvent::Clicked)});
}

void OperationsTest::workAfterFirstPaintWaitsForThePaint() {
    QtMainWindow window;
    int runs = 0;
    bool painted = false;
    afterFirstPaint(window, [&] {
        ++runs;
        // Recorded inside the callback, because by the time the test looks the window would be
        // visible anyway; what matters is its state when the work ran.
        painted = window.testAttribute(Qt::WA_WState_ExplicitShowHide) && window.isVisible();
    });
    // Dispatching events must not be enough to start the work while the window is still hidden.
    QCoreApplication::processEvents();
    QCOMPARE(runs, 0);  // nothing painted while hidden

    window.show();
    // When the paint arrives depends on the platform, so this keeps dispatching events until the
    // count is 1 or the wait times out.
    QTRY_COMPARE(runs, 1);
    QVERIFY(painted);
    // Forces a second paint, which must not run the work again.
    window.repaint();
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);  // once only
}

// Supplies main(), which creates the application object the widgets need and then runs the test
// slots.
QTEST_MAIN(OperationsTest)
