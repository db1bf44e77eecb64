#include "app/widgets/WindowClock.h"

#include <QDateTime>

namespace vorpa {

QDate WindowClock::today() const {
    return QDateTime::fromMSecsSinceEpoch(wallMs()).date();
}

std::int64_t WindowClock::localOffsetMs() const {
    return std::int64_t(QDateTime::fromMSecsSinceEpoch(wallMs()).offsetFromUtc()) * 1000;
}

}  // namespace vorpa
