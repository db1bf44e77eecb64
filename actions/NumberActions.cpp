#include "actions/NumberActions.h"

#include <optional>
#include <utility>

#include "actions/LoginRenewal.h"

#include "protocol/ReleaseReply.h"
#include "protocol/RentalReply.h"
#include "protocol/ReplyNumber.h"
#include "protocol/ReplyRecords.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {
namespace {

void record(AppState& state, const std::optional<HistoryEvent>& event) {
    if (event) {
        state.history().record(*event);
    }
}

// The current number, for the logged-in account.
RecordSubject currentNumberSubject(const AppState& state) {
    return {.account = state.login().userId, .number = state.currentNumber()};
}

}  // namespace

std::string requestNumber(AppState& state, std::string_view projectId,
                          std::string_view projectTitle) {
    const ServiceReply reply =
        requestRenewingLogin(state, ClientName::Action, numberRequestBody(state.login(), projectId),
                             ReplyKeeping::AsLastResponse);
    std::optional<std::string> number = rentedNumberIn(reply.text);
    const RecordSubject subject{.account = state.login().userId,
                                .projectId = projectId,
                                .projectTitle = projectTitle,
                                .price = state.projectPrices().priceOf(projectId)};
    record(state, rentalRecord(reply, number, subject));
    if (!number) {
        // A result keyword or a failed exchange: shown as it is, the current number stays.
        return std::string(text::untilNul(reply.text));
    }
    state.setCurrentNumber(std::move(*number));
    return state.currentNumber();
}

std::string requestReceivingList(AppState& state, std::string_view projectId) {
    return requestRenewingLogin(state, ClientName::Action,
                                receivingListBody(state.login(), projectId),
                                ReplyKeeping::AsLastResponse)
        .text;
}

std::string requestCode(AppState& state, AfterCode after, std::string_view projectId, int request) {
    const std::string body =
        codeRequestBody(state.login(), state.currentNumber(), after, projectId);
    // The code reply stays with the polling; lastResponse is not involved.
    ServiceReply reply =
        requestRenewingLogin(state, ClientName::Action, body, ReplyKeeping::ToItself);
    const bool hold = after == AfterCode::Hold;
    RecordSubject subject = currentNumberSubject(state);
    if (hold) {
        // A hold records the project the number is kept for.
        subject.projectId = projectId;
        subject.price = state.projectPrices().priceOf(projectId);
    }
    const CodeReply read = readCodeReply(reply, state.currentNumber());
    record(state, codeRecord(read, hold, subject));
    if (read.kind == CodeReply::Kind::Awaiting && request > 0) {
        state.heldLedger().requestsMade(localToUtf8(state.login().userId),
                                        localToUtf8(state.currentNumber()), request);
    }
    return std::move(reply.text);
}

bool requestReleaseAll(AppState& state) {
    const ServiceReply reply = requestRenewingLogin(
        state, ClientName::Action, releaseAllBody(state.login()), ReplyKeeping::AsLastResponse);
    const bool released = isReleasedReply(reply.text);
    record(state, outcomeRecord(HistoryKind::ReleaseAll, reply, released,
                                {.account = state.login().userId}));
    return released;
}

bool requestRelease(AppState& state) {
    const ServiceReply reply = requestRenewingLogin(
        state, ClientName::Action, releaseBody(state.login(), state.currentNumber()),
        ReplyKeeping::AsLastResponse);
    const bool released = isReleasedReply(reply.text);
    record(state,
           outcomeRecord(HistoryKind::Release, reply, released, currentNumberSubject(state)));
    return released;
}

std::int32_t requestBlacklist(AppState& state, std::string_view projectId) {
    const ServiceReply reply = requestRenewingLogin(
        state, ClientName::Action, blacklistBody(state.login(), projectId, state.currentNumber()),
        ReplyKeeping::AsLastResponse);
    const std::int32_t added = readReplyNumber(reply.text);
    RecordSubject subject = currentNumberSubject(state);
    subject.projectId = projectId;
    record(state, outcomeRecord(HistoryKind::Blacklist, reply, added != 0, subject));
    return added;
}

std::int32_t requestClearBlacklist(AppState& state, std::string_view projectId) {
    const ServiceReply reply = requestRenewingLogin(state, ClientName::Action,
                                                    clearBlacklistBody(state.login(), projectId),
                                                    ReplyKeeping::AsLastResponse);
    const std::int32_t cleared = readReplyNumber(reply.text);
    record(state, outcomeRecord(HistoryKind::ClearBlacklist, reply, cleared > 0,
                                {.account = state.login().userId, .projectId = projectId}));
    return cleared;
}

}  // namespace vorpa
