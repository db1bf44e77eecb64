#pragma once

// The subcommands of vorpa-cli, each built on the request functions the desktop's handlers
// use, so that the service sees the same bodies and the replies are judged by the same rules.

#include <string_view>

#include "cli/CommandLine.h"
#include "cli/Interrupt.h"
#include "cli/Output.h"
#include "cli/SessionFile.h"
#include "history/HeldNumberStore.h"
#include "state/AppState.h"
#include "util/HookRunner.h"
#include "util/SettingsLocation.h"
#include "util/SettingsSnapshot.h"

namespace vorpa::cli {

struct CommandContext {
    AppState& state;
    Output& out;
    const Invocation& invocation;
    Interrupt& interrupt;
    EnvironmentLookup environment;
    // The saved session: read before the command (with its login state and cookies already in
    // `state`), updated by the command; written back by the caller when it changed.
    Session& session;
    // The failed exchanges already looked at (AppState::failedExchanges), and the one the last
    // look found: an error status (whose body is still the reply) or none.
    unsigned long failuresSeen = 0;
    const ExchangeFailure* errorStatus = nullptr;
    // The held numbers of the history, as this run owns and takes them over; null when the
    // history is off.
    HeldNumberStore* held = nullptr;
    // pz.ini as read before the command.
    const SettingsSnapshot* fileSettings = nullptr;
    // --exec: run for each code that arrives; null without it.
    HookRunner* hook = nullptr;
};

// Runs the invocation's command (not logout, which needs no service); returns the exit status.
int runCommand(CommandContext& context);

// Shared by the commands. How the exchanges made since the last look ended, as an exit status:
// 0 when each brought an answer (one with an error status counts: its body is the reply), else
// the failure or the interrupt is reported.
int exchangeStatus(CommandContext& c);
// A reply that is not a success: its keyword's message when it holds one, else the reply's
// first line (or, for an error page, the status). Returns kExitRefused.
int refused(CommandContext& c, std::string_view gbkReply);
// The session keeps `number` (GBK) no more: it is released, or the service holds it no more.
void forgetNumber(Session& session, std::string_view number);

// The commands on many numbers at once (cli/BoardCommands.cpp), on the number board's logic.
int rentMany(CommandContext& c);        // rent --count N
int waitForAll(CommandContext& c);      // wait --all
int releaseAllMine(CommandContext& c);  // release --all-mine
int codes(CommandContext& c);           // codes (cli/CodesCommand.cpp)
// Runs --exec's program for a code that arrived (texts UTF-8); nothing without --exec.
void runCodeHook(CommandContext& c, const std::string& number, const std::string& code,
                 const std::string& sms, const std::string& projectId);

// The held numbers (cli/HeldCommands.cpp).
int listActive(CommandContext& c);  // active
// The account of the session and the service, as the history keeps them (UTF-8).
std::string heldAccount(const CommandContext& c);
std::string heldService(const CommandContext& c);

}  // namespace vorpa::cli
