// codes: N codes for one project, with 自动换号 (board/AutoReplace.h) on the number board run
// from this thread, the same logic as the desktop board's switch.

#include "actions/AccountActions.h"
#include "board/AutoReplace.h"
#include "board/BoardRunner.h"
#include "board/BoardSettings.h"
#include "cli/ArrivalRow.h"
#include "cli/Commands.h"
#include "history/HistoryPrice.h"
#include "protocol/ProjectListReply.h"
#include "util/Encoding.h"
#include "util/RegexMatcher.h"

namespace vorpa::cli {
namespace {

std::string terminal(std::string_view gbk) {
    return localToUtf8(gbk);
}

struct CodesBoard : BoardListener {
    CodesBoard(CommandContext& context, BoardSettings settings)
        : c(context),
          channel(context.state),
          driver(context.state.clock()),
          board(context.state, channel, driver, settings),
          replace(board) {
        replace.setListener(this);
        board.setLedger(context.held);
    }

    bool run(const std::function<bool()>& finished) {
        return runBoard(board, channel, driver, finished,
                        [this](long long ms) { return c.interrupt.pause(ms); }) &&
               !c.interrupt.raised();
    }

    void smsArrived(std::size_t index) override { printArrival(c, board.rows().at(index)); }

    CommandContext& c;
    BlockingBoardChannel channel;
    SleepingBoardDriver driver;
    NumberBoard board;
    AutoReplace replace;
};

// The project's price from the project list (a spend cap needs it before the first rental);
// empty when the list does not give it. Fills the state's prices, which the history's rentals
// record too.
std::string priceFromProjectList(CommandContext& c, const std::string& projectId) {
    std::string reply = requestProjectList(c.state);
    RegexMatcher matcher;
    matcher.compileUtf8SubjectAsBytes(kProjectPattern, std::move(reply));
    ProjectPrices& prices = c.state.projectPrices();
    std::string id;
    std::string price;
    for (int match = 1; match <= matcher.matchCount(); ++match) {
        matcher.readSubMatchText(match, 1, id);
        matcher.readSubMatchText(match, 2, price);
        prices.add(id, price);
    }
    prices.finish();
    return prices.priceOf(projectId);
}

// Every number the service may still hold stays in the session, for release --all-mine.
void keepHeld(CommandContext& c, const NumberBoard& board) {
    for (const BoardRow& row : board.rows()) {
        if (row.held && !row.number.empty()) {
            c.session.numbers.push_back(row.number);
        }
    }
}

void summarize(CommandContext& c, const AutoReplace& replace) {
    const ReplaceOutcome& outcome = replace.outcome();
    c.out.field("codes", outcome.codes);
    c.out.field("rentals", outcome.rentals);
    c.out.field("end", std::string(replaceEndName(outcome.end)));
    c.out.field("spent", formatPrice(outcome.spentUnits));
    c.out.status(terminal(replaceEndMessage(outcome, replace.limits())));
}

}  // namespace

int codes(CommandContext& c) {
    const Invocation& inv = c.invocation;
    const SettingsSnapshot defaults;
    const SettingsSnapshot& settings = c.fileSettings != nullptr ? *c.fileSettings : defaults;
    ReadLimits read = readReplaceLimits(settings, *inv.count);
    if (inv.maxSpend) {
        read.limits.maxSpendUnits = parsePrice(*inv.maxSpend);  // checked by the parser
        read.problem.clear();
    }
    if (!read.problem.empty()) {
        c.out.error(terminal(read.problem));
        return kExitUsage;
    }
    if (inv.maxRentals) {
        read.limits.maxRentals = *inv.maxRentals;
    }
    read.limits.blacklistFailed = read.limits.blacklistFailed || inv.blacklistFailed;

    BoardProject project{utf8ToLocal(*inv.project), {}, {}};
    c.failuresSeen = c.state.failedExchanges.count;
    if (read.limits.maxSpendUnits) {
        project.price = priceFromProjectList(c, project.id);
        if (const int status = exchangeStatus(c); status != kExitOk) {
            return status;
        }
    }

    // The run gives back what ends without an SMS itself; the board releases nothing more.
    BoardSettings boardSettings = readBoardSettings(settings);
    boardSettings.releaseOnGiveUp = false;
    boardSettings.releaseOnClose = false;
    CodesBoard b(c, boardSettings);
    if (const std::string problem = b.replace.start(project, read.limits); !problem.empty()) {
        c.out.status(terminal(problem));
        return kExitRefused;
    }
    const bool completed = b.run([&b] {
        return (!b.replace.running() && b.board.idle()) || b.channel.lastFailure().has_value();
    });

    if (!completed) {
        // Ctrl+C: what still waits goes back; a second Ctrl+C still stops the releases.
        c.out.field("interrupted", true);
        b.replace.stop();
        c.interrupt.clear();
        b.board.releaseAll();
        const bool released = b.run([&b] { return b.board.idle(); });
        keepHeld(c, b.board);
        c.out.field("released", released && !b.channel.lastFailure());
        c.out.status(released ? Message::ReleasedAfterInterrupt : Message::Interrupted);
        return kExitInterrupted;
    }
    keepHeld(c, b.board);
    if (const auto& failure = b.channel.lastFailure()) {
        b.replace.stop();
        summarize(c, b.replace);
        c.out.error(failureMessage(*failure, c.out.language()));
        return kExitUnreachable;
    }
    summarize(c, b.replace);
    return b.replace.outcome().end == ReplaceEnd::Done ? kExitOk : kExitNoSms;
}

}  // namespace vorpa::cli
