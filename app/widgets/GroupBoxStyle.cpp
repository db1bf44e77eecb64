#include "app/widgets/GroupBoxStyle.h"

namespace vorpa {

GroupBoxStyle::GroupBoxStyle() : QProxyStyle(QStringLiteral("Windows")) {}

void GroupBoxStyle::drawItemText(QPainter* painter, const QRect& rect, int flags,
                                 const QPalette& palette, bool enabled, const QString& text,
                                 QPalette::ColorRole textRole) const {
    QProxyStyle::drawItemText(painter, rect, flags | Qt::TextDontClip, palette, enabled, text,
                              textRole);
}

}  // namespace vorpa
