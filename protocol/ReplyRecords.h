#pragma once

// What a reply means to the history: one builder per kind of action, the same for the main
// window, the number board and vorpa-cli. Each gives nothing when the reply records nothing (a
// failed exchange: what the service did is unknown).

#include <optional>
#include <string>
#include <string_view>

#include "history/HistoryRecorder.h"
#include "protocol/CodeReply.h"
#include "protocol/ServiceReply.h"

namespace vorpa {

// What a record is about, as the caller knows it: texts in GBK as the program holds them (the
// builders convert them to UTF-8); a field the caller does not know stays empty.
struct RecordSubject {
    std::string_view account = {};       // the account that acted (the logged-in one)
    std::string_view number = {};        // the rented number
    std::string_view projectId = {};     // the number's project, or the next one of a hold
    std::string_view projectTitle = {};  // its title
    std::string price = {};              // its price as the history keeps it ("0.50"), UTF-8
};

// The event of `kind` about `subject`, outcome ok.
HistoryEvent eventAbout(HistoryKind kind, const RecordSubject& subject);

// A rental: the number `rented` (nothing: the reply was a refusal).
std::optional<HistoryEvent> rentalRecord(const ServiceReply& reply,
                                         const std::optional<std::string>& rented,
                                         const RecordSubject& subject);

// A code reply: the SMS with its code and what the same reply did to the number (given back,
// or kept for the next project named by `subject` when `hold`); a refusal as the outcome;
// "not_receive" and a failed exchange record nothing.
std::optional<HistoryEvent> codeRecord(const CodeReply& reply, bool hold,
                                       const RecordSubject& subject);

// A release, release-all, blacklist, clear or transfer: `done` when the service did it, else
// the refusal in the reply.
std::optional<HistoryEvent> outcomeRecord(HistoryKind kind, const ServiceReply& reply, bool done,
                                          const RecordSubject& subject);

}  // namespace vorpa
