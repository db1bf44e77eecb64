#include "board/HeldResume.h"

#include "util/Encoding.h"

namespace vorpa {

std::vector<RowId> resumeHeld(NumberBoard& board, HeldNumberStore& held,
                              const std::vector<HeldNumber>& offered) {
    std::vector<RowId> rows;
    for (const HeldNumber& number : offered) {
        if (!held.claimRow(number.rowId)) {
            continue;  // another program took it meanwhile, or it ended
        }
        // The history keeps UTF-8; the board, as every text inside the program, GBK.
        const BoardProject project{utf8ToLocal(number.projectId), utf8ToLocal(number.projectTitle),
                                   number.price};
        rows.push_back(board.resume(project, utf8ToLocal(number.number),
                                    utf8ToLocal(number.account), number.rentedAtMs,
                                    number.requests));
    }
    return rows;
}

}  // namespace vorpa
