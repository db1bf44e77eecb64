#pragma once

// One action's reply as every front-end reads it (the main window, the number board and
// vorpa-cli), and the rules all readings share.

#include <string>
#include <string_view>

#include "service/ExchangeFailure.h"

namespace vorpa {

struct ServiceReply {
    std::string text;         // as received; empty or partial when the exchange failed
    long status = 0;          // the HTTP status; 0 without an answer
    bool completed = false;   // a whole answer arrived
    ExchangeFailure failure;  // why no good answer came; Kind::None when one did
};

// Whether `reply` brought no answer to read: nothing (whole) arrived, or an error status
// without a result keyword (an error page). What the service did is then unknown, so nothing
// is recorded. A reply of status 400 or above that names a result keyword is the service's
// answer all the same.
bool isFailedExchange(const ServiceReply& reply);

// Why a failed exchange brought nothing, in GBK for the window; empty when the program ended it
// itself (aborted), since the user needs no word about that.
std::string failureReason(const ServiceReply& reply);

// The outcome the history keeps for a refused action: the result keyword in the reply (as
// received), else kOutcomeRefused.
std::string refusalOutcome(std::string_view reply);

// A reply as received (UTF-8 from the service) as the history keeps it: as it is when it is
// well-formed UTF-8 (so an emoji stays an emoji), else as the window shows it (through GBK), so
// the file holds valid text.
std::string replyTextForHistory(std::string_view reply);

}  // namespace vorpa
