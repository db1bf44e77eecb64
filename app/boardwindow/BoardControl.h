#pragma once

// What the board window works through: the number board's rows and actions
// (board/NumberBoard.h says what each does), and the two things of the program it needs
// besides. The window sees neither the board nor the program-wide state it stands on; the
// program hands over an implementation (app/program/ProgramBoard.h).

#include <cstdint>
#include <string>
#include <vector>

#include "board/BoardListener.h"
#include "board/BoardRow.h"
#include "util/Clock.h"
#include "util/Encoding.h"

namespace vorpa {

class BoardControl {
  public:
    virtual ~BoardControl() = default;

    // Whether the main window has logged in: the board sends with its login.
    virtual bool loggedIn() const = 0;
    // Whether an arrived SMS is announced on the desktop (pz.ini [提醒] 通知).
    virtual bool announceSms() const = 0;
    // The account the main window has logged in with (GBK); empty before a login.
    virtual std::string account() const { return {}; }
    // The service address the board rents at, as the history records it with each rental.
    virtual std::string service() const { return {}; }
    // The program's clock: the one the rows' times were read from.
    virtual const Clock& clock() const = 0;

    // Null: nobody listens.
    virtual void setListener(BoardListener* listener) = 0;
    virtual const std::vector<BoardRow>& rows() const = 0;
    virtual bool renting() const = 0;
    // Nothing queued or on the wire.
    virtual bool idle() const = 0;

    virtual bool rent(const BoardProject& project, int count) = 0;
    virtual bool release(RowId id) = 0;
    virtual bool blacklist(RowId id) = 0;
    virtual bool keepFor(RowId id, const BoardProject& next) = 0;
    virtual bool askAgain(RowId id) = 0;
    virtual bool releaseAll() = 0;
    virtual void releaseEverything() = 0;
    virtual void refreshBalance() = 0;
    virtual void removeFinished() = 0;
    virtual void close() = 0;
    virtual void reopen() = 0;
    virtual bool closed() const = 0;

    // 自动换号 (board/AutoReplace.h): rents for `codes` codes of `project`, replacing each
    // number that ends without an SMS, within pz.ini's caps. Empty when started, else why not
    // (GBK). Its end is told through the listener's boardNotice.
    virtual std::string rentForCodes(const BoardProject& /*project*/, int /*codes*/) {
        return utf8ToLocal("自动换号不可用");
    }
    virtual bool replacing() const { return false; }
    virtual void stopReplacing() {}

    // 自动复制验证码 ([号码面板] of pz.ini): whether each arriving code goes to the clipboard.
    virtual bool autoCopyCodes() const { return false; }
    // Keeps the switch in pz.ini; false when the file could not be written (the switch holds
    // for this run all the same).
    virtual bool setAutoCopyCodes(bool /*on*/) { return false; }
};

}  // namespace vorpa
