#include "protocol/ReplyRecords.h"

#include <utility>

#include "util/Encoding.h"

namespace vorpa {

HistoryEvent eventAbout(HistoryKind kind, const RecordSubject& subject) {
    HistoryEvent event;
    event.kind = kind;
    event.account = localToUtf8(subject.account);
    event.number = localToUtf8(subject.number);
    event.projectId = localToUtf8(subject.projectId);
    event.projectTitle = localToUtf8(subject.projectTitle);
    event.price = subject.price;
    return event;
}

std::optional<HistoryEvent> rentalRecord(const ServiceReply& reply,
                                         const std::optional<std::string>& rented,
                                         const RecordSubject& subject) {
    if (isFailedExchange(reply)) {
        return std::nullopt;  // whether a number was rented is unknown
    }
    HistoryEvent event = eventAbout(HistoryKind::Rental, subject);
    if (rented) {
        event.number = localToUtf8(*rented);
    } else {
        event.number.clear();
        event.outcome = refusalOutcome(reply.text);
    }
    return event;
}

std::optional<HistoryEvent> codeRecord(const CodeReply& reply, bool hold,
                                       const RecordSubject& subject) {
    HistoryEvent event = eventAbout(hold ? HistoryKind::Hold : HistoryKind::Sms, subject);
    switch (reply.kind) {
        case CodeReply::Kind::NoAnswer:
        case CodeReply::Kind::Awaiting:
            return std::nullopt;
        case CodeReply::Kind::Refused:
            event.outcome = reply.outcome;
            return event;
        case CodeReply::Kind::Sms:
            // One record: the SMS, and what the same reply did to the number.
            event.kind = HistoryKind::Sms;
            event.sms = reply.sms;
            event.code = reply.code;
            event.outcome = hold ? kOutcomeHeld : kOutcomeReleased;
            return event;
    }
    return std::nullopt;
}

std::optional<HistoryEvent> outcomeRecord(HistoryKind kind, const ServiceReply& reply, bool done,
                                          const RecordSubject& subject) {
    if (isFailedExchange(reply)) {
        return std::nullopt;
    }
    HistoryEvent event = eventAbout(kind, subject);
    event.outcome = done ? std::string(kOutcomeOk) : refusalOutcome(reply.text);
    return event;
}

}  // namespace vorpa
