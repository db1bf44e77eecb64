#include "numbers/ResponsiveWait.h"

#include <cmath>
#include <limits>

namespace vorpa {
namespace {

double millisecondsPerUnit(WaitUnit unit) {
    switch (unit) {
        case WaitUnit::Milliseconds:
            return 1.0;
        case WaitUnit::Seconds:
            return 1000.0;
        case WaitUnit::Minutes:
            return 60000.0;
        case WaitUnit::Hours:
            return 3600000.0;
    }
    return static_cast<double>(static_cast<int>(unit));
}

}  // namespace

long long waitMilliseconds(long long amount, WaitUnit unit) {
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

bool responsiveWait(MainWindow& window, long long amount, WaitUnit unit) {
    return window.waitResponsive(waitMilliseconds(amount, unit)) && window.isOpen();
}

}  // namespace vorpa
