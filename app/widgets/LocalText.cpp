#include "app/widgets/LocalText.h"

#include <algorithm>

#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {
namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// ASCII reads alike in GBK, UTF-8 and Latin-1: such a text needs no conversion through UTF-8.
QString fromLocal(std::string_view local) {
    local = text::untilNul(local);
    if (isAscii(local)) {
        return QString::fromLatin1(local.data(), static_cast<qsizetype>(local.size()));
    }
    return QString::fromStdString(localToUtf8(local));
}

std::string localFromQt(const QString& text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        const QByteArray latin1 = text.toLatin1();
        return std::string(text::untilNul(std::string_view(latin1.constData(), latin1.size())));
    }
    const QByteArray utf8 = text.toUtf8();
    return utf8ToLocal(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::optional<std::string> exactLocalFromQt(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return exactUtf8ToLocal(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace vorpa
