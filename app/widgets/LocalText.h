#pragma once

// Conversion of the logic's GBK byte strings at the Qt boundary.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace vorpa {

// GBK bytes to a QString (through UTF-8).
QString fromLocal(std::string_view local);

// A QString to GBK bytes (through UTF-8); characters GBK lacks become "?".
std::string localFromQt(const QString& text);

// The GBK bytes of `text` when GBK holds every character of it and it has no NUL; else nothing.
std::optional<std::string> exactLocalFromQt(const QString& text);

}  // namespace vorpa
