#include "cli/Commands.h"

#include <algorithm>

#include "actions/AccountActions.h"
#include "actions/NumberActions.h"
#include "cli/PasswordInput.h"
#include "cli/RememberedLogin.h"
#include "cli/TerminalText.h"
#include "protocol/CodeReply.h"
#include "protocol/ProjectListReply.h"
#include "service/ResultKeywordSearch.h"
#include "util/Encoding.h"
#include "util/RegexMatcher.h"
#include "util/SecretMemory.h"
#include "util/Text.h"
#include "util/VerificationCode.h"

namespace vorpa::cli {
namespace {

// Arguments arrive in UTF-8 (checked by the parser); the service reads GBK.
std::string local(const std::string& utf8) {
    return utf8ToLocal(utf8);
}

std::string terminal(std::string_view gbk) {
    return localToUtf8(gbk);
}

// A command judged by a fixed success rule, with its own two messages.
int judged(CommandContext& c, bool success, Message good, Message bad) {
    if (const int status = exchangeStatus(c); status != kExitOk) {
        return status;
    }
    c.out.status(success ? good : bad);
    return success ? kExitOk : kExitRefused;
}

int login(CommandContext& c) {
    const std::string& userId = c.invocation.arguments.at(0);
    const std::string prompt = c.out.language() == Language::English
                                   ? "Password for " + visibleText(userId) + ": "
                                   : "密码: ";
    // From here the process holds a password: no core dump may carry it.
    keepOutOfCoreDumps();
    PasswordInput input = readPassword(c.environment, c.interrupt, prompt);
    if (input.interrupted) {
        c.out.status(Message::Interrupted);
        return kExitInterrupted;
    }
    if (!input.password) {
        c.out.error(input.problem);
        return kExitUsage;
    }
    std::string password = local(*input.password);
    const bool accepted = vorpa::login(c.state, local(userId), password);
    if (accepted && c.invocation.remember) {
        rememberLogin(c.out, c.state.endpoint().baseUrl(), userId, *input.password);
    }
    // The password leaves the program's buffers as soon as it has gone out.
    wipe(password);
    wipe(*input.password);

    if (const int status = exchangeStatus(c); status != kExitOk) {
        return status;
    }
    if (!accepted) {
        c.out.status(Message::LoginRefused);
        return kExitRefused;
    }
    // A new login starts a new session: the number of an earlier one is not carried over.
    c.session.service = c.state.endpoint().baseUrl();
    c.session.login = c.state.login();
    c.session.number.clear();
    c.session.numbers.clear();
    c.out.value(terminal(c.state.login().userId));
    c.out.field("uid", terminal(c.state.login().userId));
    c.out.status(Message::LoginAccepted);
    return kExitOk;
}

int projects(CommandContext& c) {
    const std::string reply = requestProjectList(c.state);
    if (const int status = exchangeStatus(c); status != kExitOk) {
        return status;
    }
    if (const auto row = findResultKeywordInUtf8(reply)) {
        c.out.keyword(*row);
        return kExitRefused;
    }
    RegexMatcher matcher;
    const std::vector<Project> list = readProjects(matcher, reply);
    if (list.empty() && c.errorStatus != nullptr) {
        return refused(c, {});
    }
    nlohmann::json items = nlohmann::json::array();
    for (const Project& project : list) {
        c.out.row({terminal(project.id), terminal(project.title)});
        items.push_back({{"id", terminal(project.id)}, {"title", terminal(project.title)}});
    }
    c.out.field("projects", std::move(items));
    return kExitOk;
}

int rent(CommandContext& c) {
    const std::string number = requestNumber(c.state, local(*c.invocation.project));
    if (const int status = exchangeStatus(c); status != kExitOk) {
        return status;
    }
    if (text::find(c.state.lastResponse(), "|") == -1) {
        return refused(c, c.state.lastResponse());
    }
    // requestNumber has made it the current number, as the desktop's rental does.
    c.session.number = c.state.currentNumber();
    if (number.empty()) {
        c.out.status(Message::NoNumber);
        return kExitRefused;
    }
    c.session.numbers.push_back(number);
    c.out.value(terminal(number));
    c.out.field("number", terminal(number));
    return kExitOk;
}

// After Ctrl+C stopped the wait: the number goes back when the user asked for it.
int interruptedWait(CommandContext& c) {
    c.out.field("interrupted", true);
    if (!c.invocation.releaseOnAbort) {
        c.out.status(Message::Interrupted);
        return kExitInterrupted;
    }
    c.interrupt.clear();  // a second Ctrl+C still stops the release
    c.failuresSeen = c.state.failedExchanges.count;
    const bool released = requestRelease(c.state);
    const int status = exchangeStatus(c);  // reports a second Ctrl+C or a lost service
    c.out.field("released", released && status == kExitOk);
    if (status == kExitOk) {
        c.out.status(released ? Message::ReleasedAfterInterrupt : Message::NothingToRelease);
    }
    return kExitInterrupted;
}

int wait(CommandContext& c) {
    const bool hold = c.invocation.holdProject.has_value();
    const std::string nextProject = hold ? local(*c.invocation.holdProject) : std::string();
    const int tries = c.invocation.tries;
    const std::string number = c.state.currentNumber();
    // The number is this run's while it waits, unless another running program waits on it.
    if (c.held != nullptr && !c.held->claim(heldAccount(c), localToUtf8(number))) {
        for (const HeldNumber& held : c.held->held(heldAccount(c), heldService(c))) {
            if (held.number == localToUtf8(number) && held.ownerLive && !held.mine) {
                c.out.status(std::string(messageText(Message::OwnedElsewhere, c.out.language())) +
                             held.number);
                return kExitRefused;
            }
        }
    }
    std::string reply;
    for (int request = 1;; ++request) {
        c.out.progress(waitProgress(request, tries, c.out.language()));
        reply = utf8ToLocal(requestCode(c.state, hold ? AfterCode::Hold : AfterCode::Release,
                                        nextProject, request));
        if (c.interrupt.raised()) {
            return interruptedWait(c);
        }
        if (const int status = exchangeStatus(c); status != kExitOk) {
            return status;
        }
        // The reply is judged at once: nothing can change it during the pause, unlike the
        // desktop's box, so the wait ends as soon as the SMS is in.
        if (!isAwaitingSms(reply)) {
            break;
        }
        if (request >= tries) {
            c.out.keyword(*findResultKeyword(reply));
            return kExitNoSms;
        }
        if (!c.interrupt.pause(c.state.pollWaitMs())) {
            return interruptedWait(c);
        }
    }
    c.out.endProgress();
    if (const auto row = findResultKeyword(reply);
        row && kResultKeywords[*row].keyword == "not_found_moblie") {
        forgetNumber(c.session, number);  // the service holds it no more
    }
    if (text::untilNul(reply).empty() || findResultKeyword(reply)) {
        return refused(c, reply);
    }
    if (!hold) {
        forgetNumber(c.session, number);  // released by the service with its SMS
    }
    const std::string code = findVerificationCode(reply, number);
    runCodeHook(c, terminal(number), code, terminal(reply), {});
    c.out.field("number", terminal(number));
    c.out.field("sms", terminal(reply));
    c.out.field("code", code);
    if (c.invocation.codeOnly) {
        if (code.empty()) {
            c.out.status(Message::NoCodeInSms);
            return kExitRefused;
        }
        c.out.value(code);
    } else {
        c.out.valueLines(terminal(reply));
    }
    return kExitOk;
}

// release and blacklist take the number rented last unless one is given; the session keeps
// the rented one either way.
void useNumberArgument(CommandContext& c) {
    if (!c.invocation.arguments.empty()) {
        c.state.setCurrentNumber(local(c.invocation.arguments[0]));
    }
    c.out.field("number", terminal(c.state.currentNumber()));
}

int receiving(CommandContext& c) {
    const std::string reply = requestReceivingList(c.state, "0");
    if (const int status = exchangeStatus(c); status != kExitOk) {
        return status;
    }
    if (const auto row = findResultKeyword(reply)) {
        c.out.keyword(*row);
        return kExitRefused;
    }
    if (c.errorStatus != nullptr) {
        return refused(c, reply);
    }
    const std::string list = terminal(reply);
    // The line break that ends the list is the one the output adds.
    std::string_view lines = list;
    if (lines.ends_with('\n')) {
        lines.remove_suffix(lines.ends_with("\r\n") ? 2 : 1);
    }
    if (!lines.empty()) {
        c.out.valueLines(lines);
    }
    c.out.field("list", list);
    return kExitOk;
}

int balance(CommandContext& c) {
    const std::string amount = terminal(requestBalance(c.state));
    if (const int status = exchangeStatus(c); status != kExitOk) {
        return status;
    }
    if (amount.empty()) {
        // The desktop shows the empty amount; a script gets a refusal instead of an empty line.
        if (const auto row = findResultKeywordInUtf8(c.state.lastResponse())) {
            c.out.keyword(*row);
        } else {
            c.out.status(balanceMessage(amount, c.out.language()));
        }
        return kExitRefused;
    }
    c.out.status(balanceMessage(amount, c.out.language()));
    c.out.value(amount);
    c.out.field("balance", amount);
    return kExitOk;
}

int downline(CommandContext& c) {
    const bool isDownline = requestDownlineCheck(c.state, local(c.invocation.arguments.at(0)));
    if (const int status = exchangeStatus(c); status != kExitOk) {
        return status;
    }
    c.out.value(isDownline ? "yes" : "no");
    c.out.field("downline", isDownline);
    c.out.status(isDownline ? Message::IsDownline : Message::NotDownline);
    return isDownline ? kExitOk : kExitRefused;
}

}  // namespace

int exchangeStatus(CommandContext& c) {
    c.errorStatus = nullptr;
    const FailedExchanges& failed = c.state.failedExchanges;
    const bool newFailure = failed.count != c.failuresSeen;
    c.failuresSeen = failed.count;
    if (c.interrupt.raised()) {
        c.out.status(Message::Interrupted);
        c.out.field("interrupted", true);
        return kExitInterrupted;
    }
    if (!newFailure) {
        return kExitOk;
    }
    if (failed.last.kind == ExchangeFailure::Kind::ErrorStatus) {
        c.errorStatus = &failed.last;
        return kExitOk;
    }
    c.out.error(failureMessage(failed.last, c.out.language()));
    return kExitUnreachable;
}

// A reply that is not a success: its keyword's message when it holds one, else the reply
// itself (or, for an error page, the status), so that the user sees what the service said.
int refused(CommandContext& c, std::string_view gbkReply) {
    if (const auto row = findResultKeyword(gbkReply)) {
        c.out.keyword(*row);
    } else if (c.errorStatus != nullptr) {
        c.out.status(failureMessage(*c.errorStatus, c.out.language()));
    } else {
        // Its first line, enough to tell what came back without flooding the terminal.
        std::string_view shown = text::untilNul(gbkReply);
        shown = shown.substr(0, std::min<std::size_t>(shown.find_first_of("\r\n"), 200));
        c.out.status(std::string(messageText(Message::RefusedReply, c.out.language())) +
                     terminal(shown));
    }
    return kExitRefused;
}

void runCodeHook(CommandContext& c, const std::string& number, const std::string& code,
                 const std::string& sms, const std::string& projectId) {
    if (c.hook != nullptr) {
        c.hook->run(
            codeHookVariables(number, code, sms, projectId, terminal(c.state.login().userId)));
    }
}

void forgetNumber(Session& session, std::string_view number) {
    std::erase_if(session.numbers, [number](const std::string& kept) { return kept == number; });
}

int runCommand(CommandContext& c) {
    AppState& state = c.state;
    const Invocation& inv = c.invocation;
    switch (*inv.command) {
        case Command::Login:
            return login(c);
        case Command::Projects:
            return projects(c);
        case Command::Rent:
            return inv.count ? rentMany(c) : rent(c);
        case Command::Wait:
            return inv.all ? waitForAll(c) : wait(c);
        case Command::Release: {
            if (inv.allMine) {
                return releaseAllMine(c);
            }
            useNumberArgument(c);
            const int status =
                judged(c, requestRelease(state), Message::Released, Message::NothingToRelease);
            if (status == kExitOk) {
                forgetNumber(c.session, state.currentNumber());
            }
            return status;
        }
        case Command::ReleaseAll: {
            const int status = judged(c, requestReleaseAll(state), Message::ReleasedAll,
                                      Message::NothingToRelease);
            if (status == kExitOk) {
                c.session.numbers.clear();
            }
            return status;
        }
        case Command::Blacklist: {
            useNumberArgument(c);
            const int status = judged(c, requestBlacklist(state, local(*inv.project)) != 0,
                                      Message::Blacklisted, Message::BlacklistFailed);
            if (status == kExitOk) {
                forgetNumber(c.session, state.currentNumber());
            }
            return status;
        }
        case Command::ClearBlacklist:
            return judged(c, requestClearBlacklist(state, local(*inv.project)) > 0,
                          Message::BlacklistCleared, Message::ClearFailed);
        case Command::Receiving:
            return receiving(c);
        case Command::Balance:
            return balance(c);
        case Command::Downline:
            return downline(c);
        case Command::Transfer:
            return judged(c, requestTransfer(state, local(*inv.amount), local(*inv.to)),
                          Message::Transferred, Message::TransferFailed);
        case Command::Active:
            return listActive(c);
        case Command::Codes:
            return codes(c);
        case Command::Logout:
        case Command::History:
        case Command::Stats:
            break;  // run by the caller: neither needs the service
    }
    return kExitUsage;
}

}  // namespace vorpa::cli
