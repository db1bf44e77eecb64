/*
 * Stands in front of another board listener and forwards each call with its arguments unchanged.
 * An arriving SMS gets one extra step: its row is looked up in the board and given to the hook
 * before the inner listener hears of it. Listener and hook are both optional, and the absence of
 * one does not stop the other.
 */
#pragma once

// Between the number board (through 自动换号) and its window: passes every call on and, for
// each SMS that arrives, hands the row to the code hook first. Header-only.

#include <functional>
#include <string>
#include <utility>

#include "board/BoardListener.h"
#include "board/BoardRow.h"
#include "board/NumberBoard.h"

namespace vorpa {

class ArrivalRelay : public BoardListener {
  public:
    explicit ArrivalRelay(const NumberBoard& board) : board_(board) {}

    // Not owned: the listener must outlive its use here or be replaced first. With null, forwarded
    // calls are dropped while the hook still runs.
    void setListener(BoardListener* listener) { inner_ = listener; }
    BoardListener* listener() const { return inner_; }
    // Empty: nothing runs.
    void setArrivalHook(std::function<void(const BoardRow&)> hook) { hook_ = std::move(hook); }

    void rowAdded(std::size_t index) override {
        if (inner_ != nullptr) {
            inner_->rowAdded(index);
        }
    }
    void rowChanged(std::size_t index) override {
        if (inner_ != nullptr) {
            inner_->rowChanged(index);
        }
    }
    void rowsReset() override {
        if (inner_ != nullptr) {
            inner_->rowsReset();
        }
    }
    void smsArrived(std::size_t index) override {
        // An index past the end skips only the hook; the inner listener is still told. The hook
        // gets the row by reference and should copy whatever it needs after returning.
        if (hook_ && index < board_.rows().size()) {
            hook_(board_.rows()[index]);
        }
        if (inner_ != nullptr) {
            inner_->smsArrived(index);
        }
    }
    void rentalEnded(const RentalOutcome& outcome) override {
        if (inner_ != nullptr) {
            inner_->rentalEnded(outcome);
        }
    }
    void boardNotice(const std::string& message) override {
        if (inner_ != nullptr) {
            inner_->boardNotice(message);
        }
    }
    void balanceChanged(const std::string& amount) override {
        if (inner_ != nullptr) {
            inner_->balanceChanged(amount);
        }
    }
    void sideNotice(const std::string& message) override {
        if (inner_ != nullptr) {
            inner_->sideNotice(message);
        }
    }

  private:
    // Held by reference, so the board must outlive the relay.
    const NumberBoard& board_;
    BoardListener* inner_ = nullptr;
    std::function<void(const BoardRow&)> hook_;
};

}  // namespace vorpa
