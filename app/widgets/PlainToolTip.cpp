#include "app/widgets/PlainToolTip.h"

namespace vorpa {

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Always rich text, so that the escapes are read as the characters they stand for.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + lines.toHtmlEscaped() +
           QStringLiteral("</p>");
}

}  // namespace vorpa
