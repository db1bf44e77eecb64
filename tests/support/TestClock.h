#pragma once

// A clock the test sets: both times stand still until the test moves them. Handed to what
// reads the time (AppState, HistoryStoreOptions::clock, a window) in place of the system's, so
// that a test knows to the millisecond what a row shows and a record keeps. Safe to read from
// another thread (a window's reading thread) while the test moves it. Header-only.

#include <atomic>
#include <cstdint>

#include "util/Clock.h"

namespace vorpa::testing {

// 2023-11-14 22:13:20 UTC. Tests that care where a day ends set a time of their own.
inline constexpr std::int64_t kTestClockWallMs = 1'700'000'000'000;

class TestClock final : public Clock {
  public:
    explicit TestClock(std::int64_t wallMs = kTestClockWallMs, std::int64_t steadyMs = 0)
        : wall_(wallMs), steady_(steadyMs) {}

    std::int64_t wallMs() const override { return wall_.load(); }
    std::int64_t steadyMs() const override { return steady_.load(); }

    // Time passes: both clocks move on by `ms`.
    void advance(std::int64_t ms) {
        wall_ += ms;
        steady_ += ms;
    }
    // The wall clock is set (as a user or NTP sets it); the steady clock does not move.
    void setWallMs(std::int64_t ms) { wall_ = ms; }

  private:
    std::atomic<std::int64_t> wall_;
    std::atomic<std::int64_t> steady_;
};

}  // namespace vorpa::testing
