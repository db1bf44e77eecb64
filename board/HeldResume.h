#pragma once

// Numbers an earlier run held and never saw end, taken over by this program's board: each one
// that no running program owns is claimed (one transaction each, so that two programs never
// take the same number) and put on the board with its time of rental and the requests already
// made.

#include <vector>

#include "board/NumberBoard.h"
#include "history/HeldNumberStore.h"

namespace vorpa {

// Claims each of `offered` and puts those claimed on `board` (NumberBoard::resume), in order;
// the rows they became. Nothing is sent before the board's next wake() or action.
std::vector<RowId> resumeHeld(NumberBoard& board, HeldNumberStore& held,
                              const std::vector<HeldNumber>& offered);

}  // namespace vorpa
