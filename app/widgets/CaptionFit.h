#pragma once

// Captions that fit their controls whatever font fontconfig gives for the layout's family. The
// layout is measured for one font; with another, a caption wider than its control wraps when
// the wrapped lines fit the control's height, and is otherwise drawn in a smaller size that
// fits, never below kSmallestCaptionPixelSize. Geometry never changes. A caption fits when its
// drawn glyphs show whole: inside its box, under no other control, and clear of the box's last
// row.

#include <QFont>
#include <QRect>
#include <QRegion>
#include <QString>

class QWidget;

namespace vorpa {

inline constexpr int kSmallestCaptionPixelSize = 9;

struct CaptionFit {
    int pixelSize;
    bool wrap;
    bool operator==(const CaptionFit&) const = default;
};

// Where a caption is drawn: the rectangle its widget lays the text out in, with this
// alignment, and the area its glyphs must keep to: what the widget shows of itself (not what
// its containers cut off nor what other controls cover), less what its style cuts off (a line
// that overruns its box is cut to the box).
struct CaptionBox {
    QRect box;
    QRegion glyphArea;
    int alignment;
};

// How `text`, drawn with `font`, fits `where`: the largest pixel size from the font's own down
// to kSmallestCaptionPixelSize at which it fits on one line or, when `canWrap`, on lines wrapped
// at the box's width and together no higher than the box (one line first at each size); at every
// size the drawn glyphs keep inside the glyph area and off the box's last row. One line at the
// floor when nothing fits.
CaptionFit fitCaption(const QFont& font, const QString& text, const CaptionBox& where,
                      bool canWrap);

// Fits the caption of a label, push button, check box or group box into the widget as it stands
// (geometry, font, style and the controls around it final): word wrap for a label, a smaller
// font for any of them. A group box's contents keep the font they had. Other widgets
// are left alone.
void fitCaptionInto(QWidget* widget);

}  // namespace vorpa
