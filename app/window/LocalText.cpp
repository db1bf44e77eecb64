#include "app/window/LocalText.h"

#include "util/Encoding.h"

namespace vorpa {

QString fromLocal(std::string_view local) {
    return QString::fromStdString(localToUtf8(local));
}

std::string localFromQt(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return utf8ToLocal(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QByteArray localBytes(std::string_view local) {
    return QByteArray(local.data(), static_cast<qsizetype>(local.size()));
}

}  // namespace vorpa
