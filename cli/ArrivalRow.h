#pragma once

// What the commands on many numbers print for each SMS that arrives (wait --all, codes): a line
// NUMBER, CODE and SMS separated by tabs, or a JSON object of its own; then --exec's program
// runs for it.

#include "board/BoardRow.h"
#include "cli/Commands.h"

namespace vorpa::cli {

void printArrival(CommandContext& c, const BoardRow& row);

}  // namespace vorpa::cli
