#include "app/widgets/CaptionFit.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <optional>

namespace vorpa {
namespace {

int pixelSizeOf(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// A glyph pixel at least this opaque is seen; smoothing leaves fainter ones around the outlines.
constexpr int kVisibleAlpha = 16;

// The pixels the glyphs of `text` make visible when drawn with `flags` in `box`, nothing cut off.
// Drawn, not computed from the fonts' metrics: a font's outlines may overstep the cells their
// pixels keep to, and a fallback font for the Chinese characters sets lines of its own height.
QRect inkOf(const QFont& font, const QString& text, const QRect& box, int flags) {
    const QRect line = QFontMetrics(font).boundingRect(box, flags, text);
    const int margin = 2 * pixelSizeOf(font);
    const QRect area = (box | line).adjusted(-margin, -margin, margin, margin);
    QImage canvas(area.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(box.translated(-area.topLeft()), flags | Qt::TextDontClip, text);
    }
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(pixels[x]) >= kVisibleAlpha) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink.translated(area.topLeft());
}

bool inside(const QRect& rect, const QRegion& area) {
    return QRegion(rect).subtracted(area).isEmpty();
}

// Whether glyphs occupying `lines` (as laid out) are whole: when the lines lie where their
// glyphs may go, nothing needs drawing; else the drawn glyphs decide.
bool glyphsWhole(const QFont& font, const QString& text, const CaptionBox& where, int flags,
                 const QRect& lines) {
    return inside(lines, where.glyphArea) ||
           inside(inkOf(font, text, where.box, flags), where.glyphArea);
}

enum class LineFit {
    Fits,       // the line's advance lies within the box, its glyphs are whole
    GlyphsFit,  // the advance runs over (a full-width colon's blank half), the glyphs are whole
    RunsOver,
};

LineFit fitOnOneLine(const QFont& font, const QString& text, const CaptionBox& where) {
    const QRect line = QFontMetrics(font).boundingRect(where.box, where.alignment, text);
    if (!glyphsWhole(font, text, where, where.alignment, line)) {
        return LineFit::RunsOver;
    }
    return line.left() >= where.box.left() && line.right() <= where.box.right()
               ? LineFit::Fits
               : LineFit::GlyphsFit;
}

// Every line within the box's width and height, and their glyphs whole.
bool fitsWrapped(const QFont& font, const QString& text, const CaptionBox& where) {
    const int flags = where.alignment | Qt::TextWordWrap;
    const QRect lines = QFontMetrics(font).boundingRect(where.box, flags, text);
    return lines.width() <= where.box.width() && lines.height() <= where.box.height() &&
           glyphsWhole(font, text, where, flags, lines);
}

// Where a widget draws its caption and how: the text, the rectangle the style lays it out in,
// the alignment, and whether the widget can wrap it.
struct CaptionPlace {
    QString text;
    CaptionBox box;
    bool canWrap;
};

// What of the widget its window will show: the part inside each of its containers that no
// control stacked above it (a later sibling of the widget or of a container) covers. A control
// below a label may overlap its last row.
QRegion shownOf(const QWidget* widget) {
    QRegion shown = widget->rect();
    for (const QWidget* level = widget; !level->isWindow() && level->parentWidget() != nullptr;
         level = level->parentWidget()) {
        const QWidget* parent = level->parentWidget();
        const QPoint origin = widget->mapTo(parent, QPoint(0, 0));
        shown &= parent->rect().translated(-origin);
        const QObjectList& stack = parent->children();
        for (qsizetype i = stack.indexOf(level) + 1; i < stack.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(stack[i]);
            if (above != nullptr && !above->isWindow() && above->isVisibleTo(parent)) {
                shown -= above->geometry().translated(-origin);
            }
        }
    }
    return shown;
}

// A style cuts a caption whose line overruns its box to the box; GroupBoxStyle does not.
std::optional<CaptionPlace> placeOf(const QWidget* widget) {
    const QStyle* style = widget->style();
    const QRegion shown = shownOf(widget);
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A framed label indents its text by half an x unless told otherwise (on the left: the
        // labels here are left-aligned).
        const int indent = label->indent() >= 0 ? label->indent()
                           : label->frameWidth() > 0
                               ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                               : 0;
        const QRect box = label->contentsRect().adjusted(indent, 0, 0, 0);
        return CaptionPlace{label->text(), {box, shown & box, int(label->alignment())}, true};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect box = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return CaptionPlace{button->text(), {box, shown & box, Qt::AlignCenter}, false};
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        const QRect box = style->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        return CaptionPlace{
            check->text(), {box, shown & box, Qt::AlignLeft | Qt::AlignVCenter}, false};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.textAlignment = group->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect label =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // The title hangs from the top and may run on to the frame's far side, as far from it
        // as it starts from the near one; its style never cuts it to its line.
        const QRect box(label.left(), label.top(), group->width() - 2 * label.left(),
                        group->height() - label.top());
        return CaptionPlace{group->title(), {box, shown, Qt::AlignLeft | Qt::AlignTop}, false};
    }
    return std::nullopt;
}

// A font of this size with its family and size set on the widget itself, so that a change of its
// parent's font passes it by.
QFont ownFont(const QFont& font, int pixelSize) {
    QFont own = font;
    own.setFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
    own.setPixelSize(pixelSize);
    return own;
}

}  // namespace

CaptionFit fitCaption(const QFont& font, const QString& text, const CaptionBox& where,
                      bool canWrap) {
    // Glyphs on the box's last row read as cut through there, and are where the control below
    // overlaps it.
    CaptionBox clear = where;
    clear.glyphArea -= QRect(where.box.left(), where.box.bottom(), where.box.width(), 1);
    const int largest = pixelSizeOf(font);
    const int smallest = std::min(largest, kSmallestCaptionPixelSize);
    for (int size = largest; size >= smallest; --size) {
        QFont sized = font;
        sized.setPixelSize(size);
        const LineFit line = fitOnOneLine(sized, text, clear);
        if (line == LineFit::Fits) {
            return {size, false};
        }
        if (canWrap && fitsWrapped(sized, text, clear)) {
            return {size, true};
        }
        if (line == LineFit::GlyphsFit) {
            return {size, false};
        }
    }
    return {smallest, false};
}

void fitCaptionInto(QWidget* widget) {
    const std::optional<CaptionPlace> place = placeOf(widget);
    if (!place || place->text.isEmpty()) {
        return;
    }
    const QFont font = widget->font();
    const CaptionFit fit = fitCaption(font, place->text, place->box, place->canWrap);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setWordWrap(fit.wrap);
    }
    if (fit.pixelSize == pixelSizeOf(font)) {
        return;
    }
    if (qobject_cast<QGroupBox*>(widget) != nullptr) {
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            child->setFont(ownFont(child->font(), pixelSizeOf(child->font())));
        }
    }
    widget->setFont(ownFont(font, fit.pixelSize));
}

}  // namespace vorpa
