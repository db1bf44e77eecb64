#pragma once

// 自动换号 on the number board: the count is the number of codes wanted. That many numbers are
// rented for one project; a number that ends without an SMS (its requests gave up, the service
// refused a code request or holds the number no more) is released, or blacklisted, and another
// is rented in its place, until the codes have arrived. It stops early at a cap (the numbers
// rented, the money spent) or at a rental the service refuses, and says which; the numbers
// still waiting then go on as ordinary rows.
//
// It stands between the board and whoever shows it: the board's listener, passing every call
// on. Qt-free, so that the board window and `vorpa-cli codes` share it.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "board/BoardListener.h"
#include "board/BoardRow.h"
#include "board/NumberBoard.h"
#include "util/SettingsSnapshot.h"

namespace vorpa {

struct ReplaceLimits {
    int codes = 1;       // the codes wanted, 1 to kBoardMaxRental
    int maxRentals = 3;  // numbers rented at most, the first ones included
    // The most money the numbers may cost, in the history's units (history/HistoryPrice.h): a
    // number costs its price once its SMS came or while the service holds it; one given back
    // without an SMS is refunded. Nothing: no limit.
    std::optional<std::int64_t> maxSpendUnits;
    bool blacklistFailed = false;  // blacklist a number that ended without an SMS
};

// How a run ended.
enum class ReplaceEnd {
    Running,
    Done,       // every code wanted arrived
    RentalCap,  // a number was needed, but the rental cap was reached
    SpendCap,   // a number was needed, but its price would pass the spend cap
    Refused,    // the service refused a rental (balance, no free number, most numbers held...)
    NoAnswer,   // a rental got no answer (its lost reply may have rented a number)
    Stopped,    // switched off, or the board closed
};

struct ReplaceOutcome {
    ReplaceEnd end = ReplaceEnd::Running;
    int wanted = 0;
    int codes = 0;    // arrived
    int rentals = 0;  // numbers rented
    std::int64_t spentUnits = 0;
    std::string refusal;  // Refused: the reply (GBK)
    std::string failure;  // NoAnswer: why (GBK)
};

// What the board says when a run ends (GBK): "自动换号完成：…" or "自动换号已停止：…" with the
// reason.
std::string replaceEndMessage(const ReplaceOutcome& outcome, const ReplaceLimits& limits);
// A stable name of the end for scripts: "done", "rental-cap", "spend-cap", "refused",
// "no-answer", "stopped".
std::string_view replaceEndName(ReplaceEnd end);

// [号码面板] 最多取号倍数, 金额上限 and 换号加黑 for `codes` codes. A 金额上限 that is no amount
// gives `problem` (GBK) and no limits: spending without the limit the user set is not safe.
struct ReadLimits {
    ReplaceLimits limits;
    std::string problem;
};
ReadLimits readReplaceLimits(const SettingsSnapshot& settings, int codes);

class AutoReplace : public BoardListener {
  public:
    // Becomes `board`'s listener; `board` outlives it.
    explicit AutoReplace(NumberBoard& board);
    ~AutoReplace() override;
    AutoReplace(const AutoReplace&) = delete;
    AutoReplace& operator=(const AutoReplace&) = delete;

    // Who hears the board's calls through this one (and boardNotice with the end's message).
    void setListener(BoardListener* listener) { inner_ = listener; }

    // Starts a run. Empty when started, else why not (GBK): a run under way, a rental under
    // way, the board closed, a count out of range, or a spend cap with the project's price
    // unknown (project.price as the project list gives it).
    std::string start(const BoardProject& project, const ReplaceLimits& limits);
    // Ends the run (Stopped): nothing more is rented; the numbers rented go on as they are.
    void stop();
    bool running() const { return running_; }
    const ReplaceOutcome& outcome() const { return outcome_; }
    const ReplaceLimits& limits() const { return limits_; }

    // BoardListener: each call passes on, then the run looks at what changed.
    void rowAdded(std::size_t index) override;
    void rowChanged(std::size_t index) override;
    void rowsReset() override;
    void smsArrived(std::size_t index) override;
    void rentalEnded(const RentalOutcome& outcome) override;
    void boardNotice(const std::string& message) override;
    void balanceChanged(const std::string& amount) override;
    void sideNotice(const std::string& message) override;

  private:
    // A number of the run ended without an SMS: gives it back and rents another if it may.
    void onEndedWithoutSms(const BoardRow& row);
    // Rents what is missing, or ends the run when nothing more is to come.
    void replenish();
    // Numbers of the run still waiting, and those its rental under way may still bring.
    int outstanding() const;
    // A release or blacklist of a number of the run is under way.
    bool givingBack() const;
    std::int64_t spentUnits() const;
    void finish(ReplaceEnd end);

    NumberBoard& board_;
    BoardListener* inner_ = nullptr;
    bool running_ = false;
    BoardProject project_;
    ReplaceLimits limits_;
    std::optional<std::int64_t> priceUnits_;
    ReplaceOutcome outcome_;
    // The numbers of the run, and those of them that have ended.
    std::set<RowId> ours_;
    std::set<RowId> ended_;
    // A rental of the run is under way, with this many numbers still to come.
    bool renting_ = false;
    int rentalLeft_ = 0;
    // Why no more numbers are rented; the run ends with it once none waits.
    std::optional<ReplaceEnd> stopping_;
};

}  // namespace vorpa
