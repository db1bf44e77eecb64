#pragma once

// What the number board tells whoever shows it. Every call comes from the thread that drives
// the board, after the board's own state has changed, so the listener may read the board
// (and start actions) from inside a call.

#include <cstddef>
#include <string>

namespace vorpa {

// How a rental of several numbers ended.
struct RentalOutcome {
    int asked = 0;   // numbers asked for
    int rented = 0;  // numbers the board got
    // The reply that stopped it before `asked` (GBK; its result keyword, if any, names the
    // message), or empty.
    std::string refusal;
    // Why the last request got no answer (GBK), or empty. Nothing is asked again after it: the
    // lost reply may have rented a number.
    std::string failure;
};

class BoardListener {
  public:
    virtual ~BoardListener() = default;

    // A row was added at `index`, the end.
    virtual void rowAdded(std::size_t /*index*/) {}
    // Row `index` changed: its state, count, SMS, notice or failure.
    virtual void rowChanged(std::size_t /*index*/) {}
    // Rows were removed: every row is to be read anew.
    virtual void rowsReset() {}
    // An SMS arrived on row `index` (already reported as changed): once per arrival, at its
    // arrival.
    virtual void smsArrived(std::size_t /*index*/) {}
    // A rental has ended.
    virtual void rentalEnded(const RentalOutcome& /*outcome*/) {}
    // A board-wide action ended, with its message (GBK): release all, the service's release-all.
    virtual void boardNotice(const std::string& /*message*/) {}
    // The balance the service gave (GBK), after refreshBalance.
    virtual void balanceChanged(const std::string& /*amount*/) {}
    // A message from beside the board's own work (GBK): the code hook failed, say.
    virtual void sideNotice(const std::string& /*message*/) {}
};

}  // namespace vorpa
