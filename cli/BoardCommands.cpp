// The commands on many numbers at once: rent --count, wait --all, release --all-mine. The first
// two run the number board's logic from this thread (board/BoardRunner.h): the same requests,
// reply rules and schedule as the desktop's board, one request at a time.

#include <algorithm>

#include "actions/NumberActions.h"
#include "board/BoardRunner.h"
#include "board/BoardTexts.h"
#include "board/HeldResume.h"
#include "cli/ArrivalRow.h"
#include "cli/Commands.h"
#include "service/ResultKeywordSearch.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa::cli {
namespace {

std::string terminal(std::string_view gbk) {
    return localToUtf8(gbk);
}

// The board of one command, run by this thread. The command line releases nothing by itself:
// a number that gave up stays rented, as after wait, for release or release --all-mine.
struct CommandBoard : BoardListener {
    explicit CommandBoard(CommandContext& context)
        : c(context),
          channel(context.state),
          driver(context.state.clock()),
          board(context.state, channel, driver, {false, false, {}}) {
        board.setListener(this);
        board.setLedger(context.held);
    }

    // Runs the board until `finished` holds; false when Ctrl+C stopped it.
    bool run(const std::function<bool()>& finished) {
        return runBoard(board, channel, driver, finished,
                        [this](long long ms) { return c.interrupt.pause(ms); }) &&
               !c.interrupt.raised();
    }

    // The session keeps the numbers the service still holds for it.
    void forgetReleased() {
        for (const BoardRow& row : board.rows()) {
            if (!row.held && !row.number.empty()) {
                forgetNumber(c.session, row.number);
            }
        }
    }

    void rentalEnded(const RentalOutcome& ended) override { outcome = ended; }

    void smsArrived(std::size_t index) override { printArrival(c, board.rows().at(index)); }

    CommandContext& c;
    BlockingBoardChannel channel;
    SleepingBoardDriver driver;
    NumberBoard board;
    RentalOutcome outcome;
};

// Whether a running program other than this one polls `number`.
bool ownedElsewhere(const HeldNumberStore& held, const std::string& account,
                    const std::string& service, const std::string& number) {
    for (const HeldNumber& h : held.held(account, service)) {
        if (h.number == number) {
            return h.ownerLive && !h.mine;
        }
    }
    return false;
}

int interrupted(CommandContext& c) {
    c.out.status(Message::Interrupted);
    c.out.field("interrupted", true);
    return kExitInterrupted;
}

}  // namespace

int rentMany(CommandContext& c) {
    CommandBoard b(c);
    b.board.rent({utf8ToLocal(*c.invocation.project), {}, {}}, *c.invocation.count);
    const bool completed = b.run([&b] { return !b.board.renting(); });

    // Every number rented is told, whatever stopped the rental after it.
    nlohmann::json numbers = nlohmann::json::array();
    for (const BoardRow& row : b.board.rows()) {
        if (!row.number.empty()) {
            c.session.numbers.push_back(row.number);
            c.session.number = row.number;
            c.out.value(terminal(row.number));
            numbers.push_back(terminal(row.number));
        }
    }
    c.out.field("numbers", numbers);
    const bool none = numbers.empty();
    if (!completed) {
        return interrupted(c);
    }
    if (const auto& failure = b.channel.lastFailure()) {
        c.out.error(failureMessage(*failure, c.out.language()));
        return none ? kExitUnreachable : kExitOk;
    }
    if (!b.outcome.refusal.empty()) {
        // The first refusal fails the command; a later one only ends the rental.
        const int status = refused(c, b.outcome.refusal);
        return none ? status : kExitOk;
    }
    if (none) {
        c.out.status(Message::NoNumber);
        return kExitRefused;
    }
    return kExitOk;
}

namespace {

// Puts the session's numbers on the board, but for those another running program polls.
bool trackSessionNumbers(CommandContext& c, NumberBoard& board) {
    bool any = false;
    for (const std::string& number : c.session.numbers) {
        if (c.held != nullptr && !c.held->claim(heldAccount(c), terminal(number)) &&
            ownedElsewhere(*c.held, heldAccount(c), heldService(c), terminal(number))) {
            c.out.status(std::string(messageText(Message::OwnedElsewhere, c.out.language())) +
                         terminal(number));
            continue;
        }
        board.track({}, number, 0);
        any = true;
    }
    return any;
}

// Takes over the held numbers that no running program polls; false when there are none.
bool resumeHeldNumbers(CommandContext& c, NumberBoard& board) {
    if (c.held == nullptr) {
        c.out.status(Message::HistoryOffNoHeld);
        return false;
    }
    const std::vector<RowId> rows =
        resumeHeld(board, *c.held, c.held->unowned(heldAccount(c), heldService(c)));
    if (rows.empty()) {
        c.out.status(Message::NoHeldNumbers);
        return false;
    }
    board.wake();
    return true;
}

}  // namespace

int waitForAll(CommandContext& c) {
    if (!c.invocation.resume && c.session.numbers.empty()) {
        c.out.status(Message::NoSessionNumbers);
        return kExitRefused;
    }
    CommandBoard b(c);
    const bool any =
        c.invocation.resume ? resumeHeldNumbers(c, b.board) : trackSessionNumbers(c, b.board);
    if (!any) {
        return kExitRefused;
    }
    const bool completed =
        b.run([&b] { return b.board.waitingCount() == 0 || b.channel.lastFailure(); });
    b.forgetReleased();

    if (!completed) {
        c.out.field("interrupted", true);
        if (!c.invocation.releaseOnAbort) {
            return interrupted(c);
        }
        c.interrupt.clear();  // a second Ctrl+C still stops the releases
        b.board.releaseAll();
        const bool released = b.run([&b] { return b.board.idle(); });
        b.forgetReleased();
        c.out.field("released", released && !b.channel.lastFailure());
        c.out.status(released ? Message::ReleasedAfterInterrupt : Message::Interrupted);
        return kExitInterrupted;
    }
    if (const auto& failure = b.channel.lastFailure()) {
        c.out.error(failureMessage(*failure, c.out.language()));
        return kExitUnreachable;
    }
    // Each number without its SMS is named, with how it ended.
    nlohmann::json without = nlohmann::json::array();
    for (const BoardRow& row : b.board.rows()) {
        if (row.state != RowState::Arrived && row.state != RowState::Kept) {
            const std::string why = terminal(rowStateText(row));
            c.out.status(std::string(messageText(Message::NoSmsOnNumber, c.out.language())) +
                         terminal(row.number) + " (" + why + ")");
            without.push_back({{"number", terminal(row.number)},
                               {"state", std::string(rowStateName(row.state))}});
        }
    }
    c.out.field("without_sms", without);
    return without.empty() ? kExitOk : kExitNoSms;
}

int releaseAllMine(CommandContext& c) {
    if (c.session.numbers.empty()) {
        c.out.status(Message::NothingToRelease);
        return kExitRefused;
    }
    const std::string current = c.state.currentNumber();
    const std::vector<std::string> numbers = c.session.numbers;
    nlohmann::json released = nlohmann::json::array();
    int status = kExitOk;
    c.failuresSeen = c.state.failedExchanges.count;
    for (const std::string& number : numbers) {
        c.state.setCurrentNumber(number);
        const bool ok = requestRelease(c.state);
        if (const int exchange = exchangeStatus(c); exchange != kExitOk) {
            status = exchange;  // unreachable or interrupted: the rest stay in the session
            break;
        }
        const std::string reply = c.state.lastResponse();
        const auto keyword = findResultKeyword(reply);
        if (ok || (keyword && kResultKeywords[*keyword].keyword == "not_found_moblie")) {
            forgetNumber(c.session, number);  // released, or not held any more
            if (ok) {
                c.out.value(terminal(number));
                released.push_back(terminal(number));
            }
        } else {
            refused(c, reply);
            status = kExitRefused;
        }
    }
    c.state.setCurrentNumber(current);
    c.out.field("released", released);
    nlohmann::json kept = nlohmann::json::array();
    for (const std::string& number : c.session.numbers) {
        kept.push_back(terminal(number));
    }
    c.out.field("kept", kept);
    if (status == kExitOk) {
        c.out.status(Message::SessionNumbersReleased);
    }
    return status;
}

}  // namespace vorpa::cli
