#pragma once

// Group boxes with an etched frame whose top line runs through the
// caption, with nothing painted inside, so the labels' button face matches the area around them
// (Fusion shades the inside of a group box). The caption is drawn whole even where its glyphs
// stand taller than the line of the font asked for (a fallback font for the Chinese characters):
// only the group box's own edges bound it.

#include <QProxyStyle>

namespace vorpa {

class GroupBoxStyle : public QProxyStyle {
  public:
    GroupBoxStyle();

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                      bool enabled, const QString& text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

}  // namespace vorpa
