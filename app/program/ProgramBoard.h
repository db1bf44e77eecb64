#pragma once

// The program's number board, as the board window works through it: the board on the
// program-wide state (its own client on the shared login, cookies and connection, its requests
// in turn with the main window's), driven by the Qt event loop, with the switches of pz.ini's
// [号码面板].

#include <cstdint>
#include <memory>
#include <vector>

#include "app/boardwindow/BoardControl.h"
#include "app/program/ArrivalRelay.h"
#include "app/program/QtBoardDriver.h"
#include "board/AutoReplace.h"
#include "board/NumberBoard.h"
#include "board/ServiceBoardChannel.h"
#include "state/AppState.h"
#include "util/SettingsSnapshot.h"

namespace vorpa {

class ProgramBoard : public BoardControl {
  public:
    // `state` outlives the board; its waiter starts the board's exchanges. `settings` are
    // pz.ini's [号码面板] as read at start-up.
    ProgramBoard(AppState& state, BoardSettings settings);

    bool loggedIn() const override;
    std::string account() const override;
    std::string service() const override { return state_.endpoint().baseUrl(); }
    bool announceSms() const override { return state_.announceSms(); }
    const Clock& clock() const override { return state_.clock(); }

    void setListener(BoardListener* listener) override {
        *listener_ = listener;
        relay_.setListener(listener);
    }
    const std::vector<BoardRow>& rows() const override { return board_.rows(); }
    bool renting() const override { return board_.renting(); }
    bool idle() const override { return board_.idle(); }

    bool rent(const BoardProject& project, int count) override {
        return board_.rent(project, count);
    }
    bool release(RowId id) override { return board_.release(id); }
    bool blacklist(RowId id) override { return board_.blacklist(id); }
    bool keepFor(RowId id, const BoardProject& next) override { return board_.keepFor(id, next); }
    bool askAgain(RowId id) override { return board_.askAgain(id); }
    bool releaseAll() override { return board_.releaseAll(); }
    void releaseEverything() override { board_.releaseEverything(); }
    void refreshBalance() override { board_.refreshBalance(); }
    void removeFinished() override { board_.removeFinished(); }
    void close() override { board_.close(); }
    void reopen() override { board_.reopen(); }
    bool closed() const override { return board_.closed(); }

    std::string rentForCodes(const BoardProject& project, int codes) override;
    bool replacing() const override { return replace_.running(); }
    void stopReplacing() override { replace_.stop(); }
    bool autoCopyCodes() const override { return autoCopy_; }
    bool setAutoCopyCodes(bool on) override;

    // pz.ini as read at start-up: 自动换号's caps ([号码面板] 最多取号倍数, 金额上限, 换号加黑).
    // And 自动复制验证码 as the file held it.
    void useSettings(SettingsSnapshot settings);
    // Runs for each SMS that arrives on the board (the code hook); empty: nothing.
    void setArrivalHook(std::function<void(const BoardRow&)> hook) {
        relay_.setArrivalHook(std::move(hook));
    }
    // Tells the board window a message from beside the board (GBK).
    void tell(const std::string& message) { relay_.sideNotice(message); }

    // At the end of the program, after the event loop: lets what the board still has queued
    // (the releases of a closing board) go out, for at most `timeoutMs`.
    void finish(int timeoutMs);

    NumberBoard& board() { return board_; }
    const QtBoardDriver& driver() const { return driver_; }

  private:
    AppState& state_;
    QtBoardDriver driver_;
    ServiceBoardChannel channel_;
    // Who hears the board, for the channel's word that renewing a lapsed login stopped; a
    // reply that comes after the board has gone finds it expired.
    std::shared_ptr<BoardListener*> listener_ = std::make_shared<BoardListener*>(nullptr);
    NumberBoard board_;
    // The board's listener: 自动换号, then the relay to the window and the code hook.
    AutoReplace replace_;
    ArrivalRelay relay_;
    SettingsSnapshot settings_;
    bool autoCopy_ = setting::kBoardAutoCopyCode.defaultOn;
};

}  // namespace vorpa
