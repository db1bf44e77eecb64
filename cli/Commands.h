#pragma once

// The subcommands of vorpa-cli, each built on the request functions the desktop's handlers
// use, so that the service sees the same bodies and the replies are judged by the same rules.

#include "cli/CommandLine.h"
#include "cli/Interrupt.h"
#include "cli/Output.h"
#include "cli/SessionFile.h"
#include "state/AppState.h"
#include "util/SettingsLocation.h"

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
};

// Runs the invocation's command (not logout, which needs no service); returns the exit status.
int runCommand(CommandContext& context);

}  // namespace vorpa::cli
