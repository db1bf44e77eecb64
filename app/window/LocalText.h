#pragma once

// Conversion of the logic's GBK byte strings at the Qt boundary.

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace vorpa {

// GBK bytes to a QString (through UTF-8).
QString fromLocal(std::string_view local);

// A QString to GBK bytes (through UTF-8); characters GBK lacks become "?".
std::string localFromQt(const QString& text);

// GBK bytes kept beside a widget's text, as a QByteArray for item data.
QByteArray localBytes(std::string_view local);

}  // namespace vorpa
