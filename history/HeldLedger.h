#pragma once

// What a program that polls numbers tells the store about them, beside the history's events:
// that it polls a number now (it owns it), how many code requests the number has had in its
// current round, and that it gave a number up without releasing it. Texts are UTF-8, as in the
// history. Nothing here throws or stops the polling: a call that cannot be saved is lost.

#include <string_view>

namespace vorpa {

// How a number given up after every request without an SMS ends in the history, when it is
// not released with it (vorpa-cli keeps such numbers rented).
inline constexpr std::string_view kOutcomeGaveUp = "gave_up";

class HeldLedger {
  public:
    virtual ~HeldLedger() = default;

    // This program polls the number `account` holds: it becomes the number's owner unless
    // another running program owns it. False when that program owns it (or it is not held).
    virtual bool claim(std::string_view account, std::string_view number) = 0;
    // The number has had `requests` code requests in its current round.
    virtual void requestsMade(std::string_view account, std::string_view number, int requests) = 0;
    // Every request of the round ended without an SMS and the number stays rented: it is no
    // longer polled, so it is not held as far as the history goes.
    virtual void gaveUp(std::string_view account, std::string_view number) = 0;
};

// Keeps nothing: no history, or recording turned off.
class NoHeldLedger final : public HeldLedger {
  public:
    bool claim(std::string_view, std::string_view) override { return true; }
    void requestsMade(std::string_view, std::string_view, int) override {}
    void gaveUp(std::string_view, std::string_view) override {}
};

}  // namespace vorpa
