// The main window as it starts: controls, geometry, captions, colours, focus cycle, Esc.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/mainwindow/WindowLayout.h"
#include "app/widgets/CaptionFit.h"
#include "tests/mainwindow/LayoutTest.h"
#include "tests/mainwindow/WindowTestSupport.h"

using namespace vorpa;
using namespace vorpa::window_test;
using enum vorpa::ControlId;

namespace {

// Where each control lies in the client area, and what it says.
struct ExpectedControl {
    ControlId id;
    QRect clientRect;
    const char* text;
};

const ExpectedControl kExpected[] = {
    {分组框1, {6, 8, 235, 104}, "Vorpa帐号信息"},
    {分组框3, {243, 8, 235, 104}, "下线查询"},
    {分组框2, {6, 114, 473, 221}, ""},
    {透明标签1, {13, 32, 56, 24}, "账号："},
    {编辑框_用户名, {48, 32, 116, 24}, ""},
    {透明标签2, {13, 71, 56, 24}, "密码："},
    {编辑框_密码, {48, 70, 116, 24}, ""},
    {按钮_登陆, {174, 31, 55, 32}, "登陆"},
    {按钮_查询, {174, 71, 55, 24}, "查询"},
    {标签3, {177, 4, 48, 24}, "注册帐号"},
    {透明标签5, {250, 32, 56, 24}, "对方账号:"},
    {编辑框_对方账号, {308, 32, 95, 24}, ""},
    {透明标签7, {250, 71, 56, 24}, "转帐金额:"},
    {编辑框_转帐金额, {308, 70, 95, 24}, ""},
    {按钮_下线查询, {411, 28, 57, 32}, "下线查询"},
    {按钮_转帐, {411, 70, 57, 32}, "转帐"},
    {透明标签3, {14, 125, 64, 24}, "项目名称："},
    {组合框1, {72, 125, 142, 20}, ""},
    {标签1, {222, 125, 39, 24}, "项目ID:"},
    {编辑框_项目ID, {268, 125, 64, 24}, ""},
    {按钮_设为默认项目, {342, 125, 80, 24}, "设为默认项目"},
    {透明标签4, {14, 159, 64, 24}, "手机号码："},
    {编辑框_手机号码, {70, 159, 144, 24}, ""},
    {按钮_获取号码, {221, 159, 66, 25}, "获取号码"},
    {选择框_接第二条, {293, 160, 69, 24}, "接第二条"},
    {选择框_自动复制手机号, {369, 160, 104, 24}, "自动复制手机号"},
    {按钮_加黑号码, {14, 202, 56, 24}, "加黑号码"},
    {按钮_释放指定号码, {86, 202, 88, 24}, "释放指定号码"},
    {按钮_释放全部号码, {190, 202, 88, 24}, "释放全部号码"},
    {按钮_释放黑名单, {294, 202, 80, 24}, "释放黑名单"},
    {按钮_取号码列表, {391, 202, 80, 24}, "取号码列表"},
    {透明标签6, {14, 242, 56, 16}, "短信内容："},
    {编辑框_短信内容, {70, 242, 306, 88}, ""},
    {标签2, {384, 248, 88, 24}, "每隔5秒自动获取一次"},
    {按钮_获取短信, {383, 271, 88, 48}, "自动获取短信"},
    {超级列表框1, {600, 224, 184, 128}, ""},
    {状态条1, {0, 338, 482, 20}, ""},
};

const ControlId kTabCycle[] = {
    超级列表框1,           编辑框_密码,     编辑框_用户名,     按钮_登陆,
    按钮_获取短信,         编辑框_短信内容, 按钮_释放黑名单,   按钮_释放全部号码,
    按钮_释放指定号码,     按钮_加黑号码,   按钮_获取号码,     编辑框_手机号码,
    编辑框_项目ID,         组合框1,         按钮_设为默认项目, 选择框_接第二条,
    选择框_自动复制手机号, 按钮_查询,       编辑框_转帐金额,   编辑框_对方账号,
    按钮_下线查询,         按钮_转帐,       按钮_取号码列表,
};

// The caption or fixed text a control shows.
QString shownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        return group->title();
    }
    return {};
}

QColor textColour(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

// A caption as its widget draws it: the rectangle given to the text and the drawing flags
// (alignment, and wrapping where the widget wraps), taken from the widget and its style.
struct Caption {
    QString text;
    QRect rect;
    int flags = 0;
};

std::optional<Caption> captionOf(const QWidget* widget) {
    const QStyle* style = widget->style();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const int wrap = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
        // A framed label indents its text by half an x unless told otherwise.
        const int indent = label->indent() >= 0 ? label->indent()
                           : label->frameWidth() > 0
                               ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                               : 0;
        return Caption{label->text(), label->contentsRect().adjusted(indent, 0, 0, 0),
                       int(label->alignment()) | wrap};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect rect = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return Caption{button->text(), rect, Qt::AlignCenter | Qt::TextShowMnemonic};
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect rect = style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        return Caption{box->text(), rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.textAlignment = group->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect rect =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        return Caption{group->title(), rect,
                       int(Qt::AlignHCenter | Qt::TextShowMnemonic) | int(group->alignment())};
    }
    return std::nullopt;
}

// Room around a widget for glyphs drawn beyond it.
constexpr int kCanvasMargin = 200;

// The caption's glyphs drawn alone without any clipping, in black on a transparent canvas that
// reaches kCanvasMargin beyond the widget on every side.
QImage glyphsOf(const QWidget* widget, const Caption& caption, const QFont& font) {
    QImage canvas(widget->size() + QSize(2 * kCanvasMargin, 2 * kCanvasMargin),
                  QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(caption.rect.translated(kCanvasMargin, kCanvasMargin),
                     caption.flags | Qt::TextDontClip, caption.text);
    return canvas;
}

// The pixels the caption's glyphs cover when drawn without any clipping, in widget coordinates;
// empty when it draws nothing. Antialiasing leaves a fringe of nearly transparent pixels (a few
// 1/255ths) around the outlines that no one sees; those do not count.
QRect inkOf(const QWidget* widget, const Caption& caption, const QFont& font) {
    const int visibleAlpha = 16;
    const QImage canvas = glyphsOf(widget, caption, font);
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(line[x]) >= visibleAlpha) {
                ink |= QRect(x - kCanvasMargin, y - kCanvasMargin, 1, 1);
            }
        }
    }
    return ink;
}

QRect inkOf(const QWidget* widget, const Caption& caption) {
    return inkOf(widget, caption, widget->font());
}

void setCaption(QWidget* widget, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    }
}

// How many of the caption's solid pixels (the glyphs' cores, not their smoothed edges) inside
// the widget its own painting leaves out: a style may cut the text to a rectangle of its own.
// Where the widget paints a glyph, it looks different with the caption than without.
int pixelsCutOff(QWidget* widget, const Caption& caption) {
    const int solidAlpha = 128;
    const QImage glyphs = glyphsOf(widget, caption, widget->font());
    const QImage with = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    setCaption(widget, QString());
    const QImage without = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    setCaption(widget, caption.text);
    if (with.size() != widget->size() || without.size() != widget->size()) {
        return -1;
    }
    int cut = 0;
    for (int y = 0; y < widget->height(); ++y) {
        for (int x = 0; x < widget->width(); ++x) {
            if (qAlpha(glyphs.pixel(x + kCanvasMargin, y + kCanvasMargin)) >= solidAlpha &&
                with.pixel(x, y) == without.pixel(x, y)) {
                ++cut;
            }
        }
    }
    return cut;
}

// The CJK family fontconfig is expected to give for the layout's font in this run (the per-font
// runs set VORPA_TEST_CJK_FONT); by default the one the layout is measured for. A family's
// beginning names a collection whose faces differ by region alone ("Noto Sans CJK" SC, JP, ...).
QString fontUnderTest() {
    const QString family = qEnvironmentVariable("VORPA_TEST_CJK_FONT");
    return family.isEmpty() ? QString::fromUtf8(layout::kFontFamily) : family;
}

bool testingTheLayoutFont() {
    return fontUnderTest() == QString::fromUtf8(layout::kFontFamily);
}

// The family of the font that draws Chinese characters in `font`: the font asked for, or the
// fallback fontconfig gives for it.
QString cjkFamily(const QFont& font) {
    QTextLayout text(QString::fromUtf8("账号"), font);
    text.beginLayout();
    text.createLine();
    text.endLayout();
    const QList<QGlyphRun> runs = text.glyphRuns();
    return runs.isEmpty() ? QString() : runs.first().rawFont().familyName();
}

// How far two colours differ: the largest difference of a channel.
int colourDistance(QRgb one, QRgb other) {
    return std::max({std::abs(qRed(one) - qRed(other)), std::abs(qGreen(one) - qGreen(other)),
                     std::abs(qBlue(one) - qBlue(other))});
}

int largestDistance(const QImage& with, const QImage& without) {
    int largest = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            largest = std::max(largest, colourDistance(with.pixel(x, y), without.pixel(x, y)));
        }
    }
    return largest;
}

// The pixels where two renderings of the same area differ by at least `least`, moved by
// `offset`: where a caption drawn in one of them and not in the other shows.
QRegion differingPixels(const QImage& with, const QImage& without, QPoint offset, int least = 1) {
    QRegion pixels;
    for (int y = 0; y < with.height(); ++y) {
        int runStart = -1;
        for (int x = 0; x <= with.width(); ++x) {
            const bool differs =
                x < with.width() && colourDistance(with.pixel(x, y), without.pixel(x, y)) >= least;
            if (differs && runStart < 0) {
                runStart = x;
            } else if (!differs && runStart >= 0) {
                pixels += QRect(runStart, y, x - runStart, 1).translated(offset);
                runStart = -1;
            }
        }
    }
    return pixels;
}

QImage imageOf(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Where the control keeps its caption: a label as it is told, a push button in its middle, a
// check box at the left beside its box, a group box along its top.
Qt::Alignment captionAlignment(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->alignment();
    }
    if (qobject_cast<const QPushButton*>(control) != nullptr) {
        return Qt::AlignCenter;
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        return (group->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// How far a caption moves when its control grows by `growth` to the right and down.
QPoint shiftOnGrowing(const QWidget* control, QSize growth) {
    const Qt::Alignment alignment = captionAlignment(control);
    const int x = alignment & Qt::AlignHCenter ? growth.width() / 2
                  : alignment & Qt::AlignRight ? growth.width()
                                               : 0;
    const int y = alignment & Qt::AlignVCenter  ? growth.height() / 2
                  : alignment & Qt::AlignBottom ? growth.height()
                                                : 0;
    return {x, y};
}

// What a caption's glyphs cover, in the window's coordinates, found by drawing with it and with a
// blank one: where its control paints them; where they show in the finished window (siblings and
// containers drawn over them); and where the control paints them when it has room to spare,
// moved back to where they stand (their cores, and every pixel anyone could see).
struct CaptionPixels {
    QRegion painted;
    QRegion shown;
    QRegion roomyCores;
    QRegion roomyVisible;
};

// Room a control is given on each side it grows: more than a caption here runs over by.
constexpr int kRoom = 12;

CaptionPixels captionPixels(QWidget* window, QWidget* control, const QString& text) {
    const QPoint origin = control->mapTo(window, QPoint(0, 0));
    const QSize size = control->size();
    // A wrapping label keeps its width, so that its lines break where they do.
    const auto* label = qobject_cast<const QLabel*>(control);
    const QSize growth(label != nullptr && label->wordWrap() ? 0 : 2 * kRoom, 2 * kRoom);
    const QImage ownWith = imageOf(control);
    const QImage windowWith = imageOf(window);
    control->resize(size + growth);
    const QImage roomyWith = imageOf(control);
    // One space draws no glyph and is laid out as a caption: a group box keeps its frame where a
    // title puts it.
    setCaption(control, QStringLiteral(" "));
    const QImage roomyWithout = imageOf(control);
    control->resize(size);
    const QImage ownWithout = imageOf(control);
    const QImage windowWithout = imageOf(window);
    setCaption(control, text);
    // Smoothing leaves a faint fringe around the outlines whose shade may change with the
    // background: a core is half as strong as the strongest pixel, a visible pixel a sixteenth.
    const int strongest = largestDistance(roomyWith, roomyWithout);
    const QPoint roomyOrigin = origin - shiftOnGrowing(control, growth);
    return {differingPixels(ownWith, ownWithout, origin),
            differingPixels(windowWith, windowWithout, QPoint(0, 0)),
            differingPixels(roomyWith, roomyWithout, roomyOrigin, std::max(1, strongest / 2)),
            differingPixels(roomyWith, roomyWithout, roomyOrigin, std::max(1, strongest / 16))};
}

QString describe(const QRegion& region) {
    const QRect box = region.boundingRect();
    return QStringLiteral("%1,%2 %3x%4")
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

}  // namespace

void LayoutTest::windowProperties() {
    QtMainWindow window;
    QCOMPARE(window.windowTitle(), QString::fromUtf8("Vorpa自动接收短信1.0  By：Ledrin"));
    QCOMPARE(window.size(), QSize(482, 358));
    QCOMPARE(window.minimumSize(), QSize(482, 358));
    QCOMPARE(window.maximumSize(), QSize(482, 358));
    const Qt::WindowFlags flags = window.windowFlags();
    QCOMPARE(window.windowType(), Qt::Window);
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window.testAttribute(Qt::WA_DeleteOnClose));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(window.pos(), QPoint(screen.left() + (screen.width() - 488) / 2,
                                  screen.top() + (screen.height() - 385) / 2));
}

void LayoutTest::startUpState() {
    QtMainWindow window;
    for (const ControlId edit : kEditBoxes) {
        QCOMPARE(window.editText(edit), std::string());
    }
    QCOMPARE(find<QLineEdit>(window, 编辑框_用户名)->text(), QString());
    QCOMPARE(find<QPlainTextEdit>(window, 编辑框_短信内容)->toPlainText(), QString());
    QVERIFY(!window.isChecked(选择框_接第二条));
    QVERIFY(!window.isChecked(选择框_自动复制手机号));
    QCOMPARE(window.comboItemCount(), 0);
    QCOMPARE(window.comboSelection(), -1);
    QCOMPARE(find<QComboBox>(window, 组合框1)->currentText(), QString());
    QCOMPARE(window.tableRowCount(), 0);
    QCOMPARE(window.statusText(0), gbk("状态："));
    QCOMPARE(window.statusText(1), std::string());
    QVERIFY(window.isOpen());

    // Every control exists once under its name and is enabled.
    for (const ControlId id : allControls()) {
        const QList<QWidget*> named = window.findChildren<QWidget*>(qName(id));
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.front()->isEnabled(), qPrintable(qName(id)));
    }
}

void LayoutTest::geometryOfEveryControl_data() {
    QTest::addColumn<ControlId>("id");
    QTest::addColumn<QRect>("clientRect");
    QTest::addColumn<QString>("text");
    for (const ExpectedControl& expected : kExpected) {
        QTest::newRow(controlName(expected.id).data())
            << expected.id << expected.clientRect << QString::fromUtf8(expected.text);
    }
}

void LayoutTest::geometryOfEveryControl() {
    QFETCH(ControlId, id);
    QFETCH(QRect, clientRect);
    QFETCH(QString, text);
    QtMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QWidget* control = find(window, id);
    QVERIFY(control != nullptr);
    QCOMPARE(QRect(control->mapTo(&window, QPoint(0, 0)), control->size()), clientRect);
    QCOMPARE(shownText(control), text);
    QVERIFY(control->isVisible());
}

void LayoutTest::labelsAndColours() {
    QtMainWindow window;
    const auto* register3 = find<QLabel>(window, 标签3);
    QCOMPARE(textColour(register3), QColor(0, 0, 255));
    QCOMPARE(register3->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(register3->autoFillBackground());
    QCOMPARE(textColour(find(window, 标签2)), QColor(192, 192, 192));
    QCOMPARE(textColour(find(window, 标签1)), QColor(0, 0, 0));
    for (const ControlId id :
         {透明标签1, 透明标签2, 透明标签3, 透明标签4, 透明标签5, 透明标签6, 透明标签7}) {
        const auto* label = find<QLabel>(window, id);
        QVERIFY2(!label->autoFillBackground(), qPrintable(qName(id)));
        QCOMPARE(textColour(label), QColor(0, 0, 0));
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The window's background is button face.
    QCOMPARE(window.palette().color(QPalette::Window), window.palette().color(QPalette::Button));
}

void LayoutTest::clippedAndHiddenParts() {
    QtMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The upper 4 pixels of 标签3 lie above its group box and are not shown.
    QCOMPARE(find(window, 标签3)->visibleRegion().boundingRect(), QRect(0, 4, 48, 20));
    // The project table lies wholly outside the client area.
    QVERIFY(find(window, 超级列表框1)->visibleRegion().isEmpty());
}

void LayoutTest::controlsUseTheLayoutFont() {
    QtMainWindow window;
    for (const ControlId id : allControls()) {
        const QWidget* control = find(window, id);
        const QFontInfo font = control->fontInfo();
        const QString family = cjkFamily(control->font());
        // With the font the layout is measured for, every caption fits at its size but the hint
        // above 按钮_获取短信: its glyphs sit on the lower 11 rows of each 12-row line, so two
        // lines ink all 24 rows of the label, and the button covers the last one.
        const int layoutSize = id == 标签2 ? 11 : 12;
        const bool sizeRight =
            testingTheLayoutFont()
                ? font.pixelSize() == layoutSize
                : font.pixelSize() >= kSmallestCaptionPixelSize && font.pixelSize() <= 12;
        QVERIFY2(control->font().family() == QString::fromUtf8(layout::kFontFamily) &&
                     family.startsWith(fontUnderTest()) && sizeRight,
                 qPrintable(qName(id) + QStringLiteral(": ") + family +
                            QStringLiteral(" %1 px, not ").arg(font.pixelSize()) + fontUnderTest() +
                            QStringLiteral(" (scripts/deps.sh installs the fonts)")));
    }
}

void LayoutTest::captionsShrinkOnlyWhereTheyDoNotFit() {
    QtMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const std::optional<Caption> caption = captionOf(widget);
        if (!caption || caption->text.isEmpty() || widget->fontInfo().pixelSize() == 12) {
            continue;
        }
        // Drawn at the layout's size, on one line, the caption would be clipped: cut off where
        // the widget is hidden, or (but in a group box's title) where it leaves its rectangle,
        // to which the style cuts a line that runs over.
        QFont full = widget->font();
        full.setPixelSize(12);
        Caption oneLine = *caption;
        oneLine.flags &= ~int(Qt::TextWordWrap);
        QRegion area = widget->visibleRegion();
        if (qobject_cast<const QGroupBox*>(widget) == nullptr) {
            area &= caption->rect;
        }
        const bool clipped = !QRegion(inkOf(widget, oneLine, full)).subtracted(area).isEmpty();
        QVERIFY2(clipped, qPrintable(widget->objectName() +
                                     QStringLiteral(" is drawn at %1 px, yet fits at 12")
                                         .arg(widget->fontInfo().pixelSize())));
    }
}

void LayoutTest::fitCaption_data() {
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<bool>("canWrap");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("wrap");
    const auto row = [](const char* name, int fontSize, const char* text, QSize box, bool canWrap,
                        int pixelSize, bool wrap) {
        QTest::newRow(name) << fontSize << QString::fromUtf8(text) << box << canWrap << pixelSize
                            << wrap;
    };
    // The layout's font: Chinese characters 12 pixels wide, Latin ones 6, lines 12 high with the
    // glyphs on their lower 11 rows.
    row("fits on one line", 12, "项目名称", {64, 24}, true, 12, false);
    row("wraps when two lines fit", 12, "每隔5秒自动获取一次", {88, 26}, true, 12, true);
    row("two lines inking the box's last row shrink", 12, "每隔5秒自动获取一次", {88, 24}, true, 11,
        true);
    row("blank half of a colon may run over", 12, "短信内容：", {56, 16}, true, 12, false);
    row("shrinks when it cannot wrap", 12, "设为默认项目", {66, 24}, false, 11, false);
    row("shrinks when two lines are too high", 12, "自动获取短信", {66, 16}, true, 11, false);
    row("stops at the floor", 12, "自动获取短信", {20, 24}, true, 9, false);
    row("never grows", 8, "自动获取短信", {20, 10}, true, 8, false);
}

void LayoutTest::fitCaption() {
    QFETCH(int, fontSize);
    QFETCH(QString, text);
    QFETCH(QSize, box);
    QFETCH(bool, canWrap);
    QFETCH(int, pixelSize);
    QFETCH(bool, wrap);
    if (!testingTheLayoutFont()) {
        QSKIP("the sizes are those of the layout's font");
    }
    QFont font(QString::fromUtf8(layout::kFontFamily));
    font.setPixelSize(fontSize);
    const QRect rect(QPoint(0, 0), box);
    const CaptionFit fit =
        vorpa::fitCaption(font, text, {rect, rect, Qt::AlignLeft | Qt::AlignVCenter}, canWrap);
    QCOMPARE(fit.pixelSize, pixelSize);
    QCOMPARE(fit.wrap, wrap);
}

void LayoutTest::noCaptionIsClipped() {
    QtMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int checked = 0;
    QStringList clipped;
    // Every caption in the client area, the status bar's parts included.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const std::optional<Caption> caption = captionOf(widget);
        if (!caption || caption->text.isEmpty() || !widget->isVisible()) {
            continue;
        }
        const QRect shown = widget->visibleRegion().boundingRect();
        const QRect ink = inkOf(widget, *caption);
        const int cut = pixelsCutOff(widget, *caption);
        if (ink.isEmpty() || !shown.contains(ink) || cut != 0) {
            clipped.append(QStringLiteral("%1 \"%2\" (%3 px): text covers %4,%5 %6x%7, shown "
                                          "%8,%9 %10x%11, %12 pixels cut off")
                               .arg(widget->objectName(), caption->text)
                               .arg(widget->fontInfo().pixelSize())
                               .arg(ink.x())
                               .arg(ink.y())
                               .arg(ink.width())
                               .arg(ink.height())
                               .arg(shown.x())
                               .arg(shown.y())
                               .arg(shown.width())
                               .arg(shown.height())
                               .arg(cut));
        }
        ++checked;
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    // 2 titled group boxes, 10 labels, 12 buttons, 2 check boxes, the status bar's label.
    QCOMPARE(checked, 27);
}

// What the user sees: every caption in the window as painted, against the same window with that
// caption blanked, and against its control grown with room to spare. Its glyphs stay inside
// their control; none is hidden under another control or outside its container; the control
// cuts none of them off (they are all there, as with room to spare); and the bottom row of the
// control (inside a label's frame) is clear: glyphs reaching it are cut through there.
void LayoutTest::captionsShowWholeInTheWindow() {
    QtMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int checked = 0;
    QStringList faults;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const QString text = shownText(control);
        if (text.isEmpty() || !control->isVisible()) {
            continue;
        }
        ++checked;
        const QRect place(control->mapTo(&window, QPoint(0, 0)), control->size());
        // A framed label draws its text inside the frame.
        const auto* label = qobject_cast<const QLabel*>(control);
        const int frame = label != nullptr ? label->frameWidth() : 0;
        const QRect textBox = place.adjusted(frame, frame, -frame, -frame);
        const QRegion clearOfBottom = QRegion(textBox.adjusted(0, 0, 0, -1));
        const CaptionPixels pixels = captionPixels(&window, control, text);
        const QString name = QStringLiteral("%1 \"%2\" (%3 px, at %4): ")
                                 .arg(control->objectName(), text)
                                 .arg(control->fontInfo().pixelSize())
                                 .arg(describe(place));
        const auto fault = [&](const char* what, const QRegion& where) {
            if (!where.isEmpty()) {
                faults.append(name + QLatin1String(what) + QStringLiteral(", at ") +
                              describe(where));
            }
        };
        if (pixels.shown.isEmpty() || pixels.roomyCores.isEmpty()) {
            faults.append(name + QStringLiteral("nothing shows"));
            continue;
        }
        fault("glyphs shown outside it", pixels.shown.subtracted(place));
        fault("glyphs painted but hidden", pixels.painted.subtracted(pixels.shown));
        fault("glyphs cut off by the control", pixels.roomyCores.subtracted(pixels.painted));
        fault("glyphs outside the text box or on its bottom row",
              (pixels.painted | pixels.roomyVisible).subtracted(clearOfBottom));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(";\n"))));
    // 2 titled group boxes, 10 labels, 12 buttons, 2 check boxes, the status bar's label.
    QCOMPARE(checked, 27);
}

void LayoutTest::labelsBlendIntoTheirGroupBox() {
    QtMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const ControlId id : {标签1, 标签2, 标签3}) {
        auto* label = find<QLabel>(window, id);
        auto* group = label->parentWidget();
        // Where the label lies inside its group box's frame: what the label paints there apart
        // from its text must be what the group box shows without it.
        const QRect area = label->geometry() & group->contentsRect();
        QVERIFY2(area.height() >= 4, qPrintable(qName(id)));
        const QString text = label->text();
        label->setText(QString());
        const QImage withLabel = group->grab(area).toImage();
        label->hide();
        const QImage withoutLabel = group->grab(area).toImage();
        label->show();
        label->setText(text);
        QVERIFY2(withLabel == withoutLabel, qPrintable(qName(id)));
    }
}

void LayoutTest::editBoxes() {
    QtMainWindow window;
    for (const ControlId id :
         {编辑框_用户名, 编辑框_对方账号, 编辑框_转帐金额, 编辑框_项目ID, 编辑框_手机号码}) {
        const auto* edit = find<QLineEdit>(window, id);
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QVERIFY(!edit->isReadOnly());
        QVERIFY(edit->maxLength() > 1'000'000);
    }
    const auto* sms = find<QPlainTextEdit>(window, 编辑框_短信内容);
    QCOMPARE(sms->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(sms->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!sms->isReadOnly());
}

void LayoutTest::passwordEchoesStars() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    auto* password = find<QLineEdit>(*window, 编辑框_密码);
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("s3cret"));
    QCOMPARE(password->displayText(), QStringLiteral("******"));
    QCOMPARE(window->editText(编辑框_密码), std::string("s3cret"));
}

void LayoutTest::smsBoxTakesEnterAndWraps() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    auto* sms = find<QPlainTextEdit>(*window, 编辑框_短信内容);
    sms->setFocus();
    QTest::keyClicks(sms, QStringLiteral("a"));
    QTest::keyClick(sms, Qt::Key_Return);
    QTest::keyClicks(sms, QStringLiteral("b"));
    QCOMPARE(sms->toPlainText(), QStringLiteral("a\nb"));
    QCOMPARE(window->editText(编辑框_短信内容), std::string("a\r\nb"));
    QVERIFY(window->isOpen());

    // One long line wraps onto more lines than the box shows; the scroll bar reaches them.
    window->setEditText(编辑框_短信内容, std::string(2000, 'x'));
    QCOMPARE(sms->document()->blockCount(), 1);
    QTRY_VERIFY(sms->verticalScrollBar()->maximum() > 0);
    QCOMPARE(sms->horizontalScrollBar()->maximum(), 0);
}

void LayoutTest::chooserProperties() {
    QtMainWindow window;
    auto* combo = find<QComboBox>(window, 组合框1);
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(combo->completer(), nullptr);
    QCOMPARE(combo->currentIndex(), -1);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.insertComboItem(0, gbk("项目甲"));
    window.insertComboItem(1, gbk("项目乙"));
    combo->showPopup();
    QWidget* popup = combo->view()->window();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(popup->height() >= 160);
    combo->hidePopup();
}

void LayoutTest::projectTable() {
    QtMainWindow window;
    auto* table = find<QTableView>(window, 超级列表框1);
    QCOMPARE(table->model()->columnCount(), 2);
    QCOMPARE(table->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    QCOMPARE(table->model()->headerData(1, Qt::Horizontal).toString(),
             QString::fromUtf8("项目名称"));
    QCOMPARE(table->columnWidth(0), 80);
    QCOMPARE(table->columnWidth(1), 100);
    QVERIFY(!table->horizontalHeader()->isHidden());
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->horizontalHeader()->defaultAlignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignLeft);
    QVERIFY(table->showGrid());
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
}

void LayoutTest::statusBarParts() {
    QtMainWindow window;
    auto* bar = find<QStatusBar>(window, 状态条1);
    QVERIFY(bar != nullptr);
    QVERIFY(!bar->isSizeGripEnabled());
    const QList<QLabel*> parts = bar->findChildren<QLabel*>();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0]->geometry(), QRect(0, 0, 50, 20));
    QCOMPARE(parts[0]->text(), QString::fromUtf8("状态："));
    QCOMPARE(parts[1]->geometry(), QRect(50, 0, 432, 20));
    QCOMPARE(parts[1]->text(), QString());
    for (const QLabel* part : parts) {
        QCOMPARE(part->frameShadow(), QFrame::Sunken);
        QCOMPARE(part->frameShape(), QFrame::Panel);
    }
}

void LayoutTest::onlyInputControlsTakeFocus() {
    QtMainWindow window;
    for (const ControlId id : allControls()) {
        const bool inCycle =
            std::find(std::begin(kTabCycle), std::end(kTabCycle), id) != std::end(kTabCycle);
        const bool takesTab = find(window, id)->focusPolicy() & Qt::TabFocus;
        QVERIFY2(takesTab == inCycle, qPrintable(qName(id)));
    }
}

void LayoutTest::tabCycle_data() {
    QTest::addColumn<bool>("forward");
    QTest::newRow("Tab") << true;
    QTest::newRow("Shift+Tab") << false;
}

void LayoutTest::tabCycle() {
    QFETCH(bool, forward);
    const auto window = showActiveWindow();
    QVERIFY(window);
    // The window opens with the user id box focused, ready for typing.
    QCOMPARE(QApplication::focusWidget(), find(*window, 编辑框_用户名));
    const int count = static_cast<int>(std::size(kTabCycle));
    find(*window, kTabCycle[0])->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), find(*window, kTabCycle[0]));
    // Twice round, so both ends wrap.
    for (int step = 1; step <= 2 * count; ++step) {
        const int next = forward ? step % count : (count - step % count) % count;
        QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget* expected = find(*window, kTabCycle[next]);
        QVERIFY2(QApplication::focusWidget() == expected ||
                     QApplication::focusWidget()->focusProxy() == expected,
                 qPrintable(QStringLiteral("step %1: expected %2, focus on %3")
                                .arg(step)
                                .arg(qName(kTabCycle[next]))
                                .arg(QApplication::focusWidget()->objectName())));
    }
}

void LayoutTest::escapeClosesFromEveryControl_data() {
    QTest::addColumn<ControlId>("id");
    for (const ControlId id : kTabCycle) {
        QTest::newRow(controlName(id).data()) << id;
    }
}

void LayoutTest::escapeClosesFromEveryControl() {
    QFETCH(ControlId, id);
    const auto window = showActiveWindow();
    QVERIFY(window);
    EventLog log(*window);
    find(*window, id)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!window->isOpen());
    QVERIFY(!window->isVisible());
    QCOMPARE(log.events, QStringList());
}

void LayoutTest::enterDoesNothing() {
    const auto window = showActiveWindow();
    QVERIFY(window);
    EventLog log(*window);
    for (const ControlId id : {按钮_登陆, 编辑框_用户名, 选择框_接第二条, 按钮_获取短信}) {
        find(*window, id)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    }
    QCoreApplication::processEvents();
    QVERIFY(window->isOpen());
    QCOMPARE(log.events, QStringList());
    QVERIFY(!window->isChecked(选择框_接第二条));
}

QTEST_MAIN(LayoutTest)
