#include "actions/AccountActions.h"

#include <optional>
#include <utility>

#include "actions/LoginRenewal.h"

#include "protocol/AccountReply.h"
#include "protocol/LoginReply.h"
#include "protocol/ProjectListReply.h"
#include "protocol/ReplyRecords.h"
#include "util/Encoding.h"
#include "util/SecretMemory.h"

namespace vorpa {

bool login(AppState& state, std::string_view userId, std::string_view password) {
    std::string body = loginBody(userId, password);
    if (!sendLogin(state, userId, body)) {
        return false;
    }
    // Typed by the user and accepted: what renews this login when it lapses.
    state.keptLogin.keep(userId, password);
    return true;
}

bool sendLogin(AppState& state, std::string_view userId, std::string& body) {
    keepOutOfCoreDumps();
    const ServiceReply reply =
        state.request(ClientName::Action, body, ReplyKeeping::AsLastResponse);
    wipe(body);
    return takeLoginReply(state, reply, userId);
}

bool takeLoginReply(AppState& state, const ServiceReply& reply, std::string_view userId) {
    std::optional<LoginState> accepted = acceptedLogin(reply, userId);
    if (!accepted) {
        return false;
    }
    state.acceptLogin(std::move(*accepted));
    // The account and where it logged in; never the password or the token.
    HistoryEvent event = eventAbout(HistoryKind::Login, {.account = state.login().userId});
    event.service = state.endpoint().baseUrl();
    state.history().record(event);
    return true;
}

std::string requestBalance(AppState& state) {
    return balanceInReply(requestRenewingLogin(state, ClientName::Action,
                                               balanceRequestBody(state.login()),
                                               ReplyKeeping::AsLastResponse)
                              .text);
}

bool requestDownlineCheck(AppState& state, std::string_view account) {
    return isYesReply(requestRenewingLogin(state, ClientName::Action,
                                           downlineCheckBody(state.login(), account),
                                           ReplyKeeping::AsLastResponse)
                          .text);
}

bool requestTransfer(AppState& state, std::string_view amount, std::string_view account) {
    const ServiceReply reply = requestRenewingLogin(state, ClientName::Action,
                                                    transferBody(state.login(), amount, account),
                                                    ReplyKeeping::AsLastResponse);
    const bool transferred = isYesReply(reply.text);
    if (std::optional<HistoryEvent> event = outcomeRecord(HistoryKind::Transfer, reply, transferred,
                                                          {.account = state.login().userId})) {
        event->peer = localToUtf8(account);
        event->amount = localToUtf8(amount);
        state.history().record(*event);
    }
    return transferred;
}

std::string requestProjectList(AppState& state) {
    return requestRenewingLogin(state, ClientName::ProjectList, projectListBody(),
                                ReplyKeeping::ToItself)
        .text;
}

}  // namespace vorpa
