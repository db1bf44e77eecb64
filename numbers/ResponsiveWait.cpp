#include "numbers/ResponsiveWait.h"

#include <cmath>
#include <limits>

namespace vorpa {
namespace {

double millisecondsPerUnit(int unit) {
    switch (unit) {
        case 0:
            return 1.0;
        case 1:
            return 1000.0;
        case 2:
            return 60000.0;
        case 3:
            return 3600000.0;
        default:
            return static_cast<double>(unit);
    }
}

}  // namespace

long long waitMilliseconds(long long amount, int unit) {
    const double ms = static_cast<double>(amount) * millisecondsPerUnit(unit);
    // A negative length (or NaN) is a time already past: no wait at all.
    if (!(ms > 0.0)) {
        return 0;
    }
    // 2^63 is the first double beyond the range; converting it would be undefined.
    constexpr double kLimit = 9223372036854775808.0;
    if (ms >= kLimit) {
        return std::numeric_limits<long long>::max();
    }
    return static_cast<long long>(ms);
}

bool responsiveWait(MainWindow& window, long long amount, int unit) {
    return window.waitResponsive(waitMilliseconds(amount, unit)) && window.isOpen();
}

}  // namespace vorpa
