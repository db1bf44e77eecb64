/*
 * Reads the standard clocks through one shared template, so wall and steady time are converted
 * alike.
 */
#include "util/Clock.h"

#include <chrono>

namespace vorpa {
namespace {

template <typename SourceClock>
std::int64_t millisecondsOf() {
    // The cast truncates, so a started millisecond is not counted.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               SourceClock::now().time_since_epoch())
        .count();
}

}  // namespace

std::int64_t SystemClock::wallMs() const {
    return millisecondsOf<std::chrono::system_clock>();
}

std::int64_t SystemClock::steadyMs() const {
    return millisecondsOf<std::chrono::steady_clock>();
}

}  // namespace vorpa
