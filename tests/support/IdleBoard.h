#pragma once

// A number board for tests of the board window and its model: logged in as asked, holding the
// rows and showing the time the test sets, taking no action. Header-only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/boardwindow/BoardControl.h"
#include "tests/support/TestClock.h"

namespace vorpa::testing {

class IdleBoard : public BoardControl {
  public:
    bool loggedIn() const override { return loggedIn_; }
    std::string account() const override { return accountName; }
    std::string service() const override { return serviceAddress; }
    bool announceSms() const override { return false; }
    const Clock& clock() const override { return time; }
    void setListener(BoardListener* listener) override { listener_ = listener; }
    const std::vector<BoardRow>& rows() const override { return list; }
    bool renting() const override { return false; }
    bool idle() const override { return true; }
    bool rent(const BoardProject&, int) override { return false; }
    bool release(RowId) override { return false; }
    bool blacklist(RowId) override { return false; }
    bool keepFor(RowId, const BoardProject&) override { return false; }
    bool askAgain(RowId) override { return false; }
    bool releaseAll() override { return false; }
    void releaseEverything() override {}
    void refreshBalance() override {}
    void removeFinished() override {}
    void close() override { closed_ = true; }
    void reopen() override { closed_ = false; }
    bool closed() const override { return closed_; }

    BoardListener* listener() const { return listener_; }
    bool loggedIn_ = false;
    std::string accountName;  // GBK
    std::string serviceAddress;
    std::vector<BoardRow> list;
    // What clock() reads.
    TestClock time;

  private:
    BoardListener* listener_ = nullptr;
    bool closed_ = false;
};

}  // namespace vorpa::testing
