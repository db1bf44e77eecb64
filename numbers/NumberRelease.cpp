#include "numbers/NumberRelease.h"

#include <utility>

#include "numbers/ReplyNumber.h"
#include "service/FormBody.h"
#include "state/HistoryRecording.h"
#include "state/StatusMessage.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {
namespace {

// Records what the service answered to a release, release-all, blacklist or clear: `done` when
// it did it, else the refusal; nothing after a failed exchange.
void recordOutcome(AppState& state, HistoryEvent event, const ServiceReply& reply, bool done) {
    if (isFailedExchange(reply)) {
        return;
    }
    event.outcome = done ? std::string(kOutcomeOk) : refusalOutcome(reply.text);
    state.history().record(event);
}

HistoryEvent numberEvent(const AppState& state, HistoryKind kind) {
    HistoryEvent event = historyEvent(state, kind);
    event.number = localToUtf8(state.currentNumber());
    return event;
}

}  // namespace

// Each action has its own field order; the service sees them exactly as built here.

std::string releaseAllBody(const LoginState& login) {
    FormBody body("cancelSMSRecvAll");
    return withLogin(body, login, LoginFieldOrder::TokenThenUid).text();
}

std::string releaseBody(const LoginState& login, std::string_view number) {
    FormBody body("cancelSMSRecv");
    return withLogin(body.field("mobile", number), login, LoginFieldOrder::TokenThenUid).text();
}

std::string blacklistBody(const LoginState& login, std::string_view projectId,
                          std::string_view number) {
    FormBody body("addIgnoreList");
    return withLogin(body.field("pid", projectId).field("mobiles", number), login).text();
}

bool isReleasedReply(std::string_view reply) {
    return text::equal(reply, "1");
}

bool isBlacklistedReply(std::string_view reply) {
    return readReplyNumber(reply) != 0;
}

bool requestReleaseAll(AppState& state) {
    const ServiceReply reply = state.request(ClientName::Action, releaseAllBody(state.login()),
                                             ReplyKeeping::AsLastResponse);
    const bool released = isReleasedReply(reply.text);
    recordOutcome(state, historyEvent(state, HistoryKind::ReleaseAll), reply, released);
    return released;
}

bool requestRelease(AppState& state) {
    const ServiceReply reply =
        state.request(ClientName::Action, releaseBody(state.login(), state.currentNumber()),
                      ReplyKeeping::AsLastResponse);
    const bool released = isReleasedReply(reply.text);
    recordOutcome(state, numberEvent(state, HistoryKind::Release), reply, released);
    return released;
}

std::int32_t requestBlacklist(AppState& state, std::string_view projectId) {
    const ServiceReply reply = state.request(
        ClientName::Action, blacklistBody(state.login(), projectId, state.currentNumber()),
        ReplyKeeping::AsLastResponse);
    const std::int32_t added = readReplyNumber(reply.text);
    HistoryEvent event = numberEvent(state, HistoryKind::Blacklist);
    event.projectId = localToUtf8(projectId);
    recordOutcome(state, std::move(event), reply, added != 0);
    return added;
}

std::int32_t requestClearBlacklist(AppState& state, std::string_view projectId) {
    FormBody body("clearIgnoreList");
    withLogin(body.field("pid", projectId), state.login());
    const ServiceReply reply =
        state.request(ClientName::Action, body.text(), ReplyKeeping::AsLastResponse);
    const std::int32_t cleared = readReplyNumber(reply.text);
    HistoryEvent event = historyEvent(state, HistoryKind::ClearBlacklist);
    event.projectId = localToUtf8(projectId);
    recordOutcome(state, std::move(event), reply, cleared > 0);
    return cleared;
}

void releaseAllNumbers(AppState& state, MainWindow& window) {
    showStatus(window, requestReleaseAll(state) ? "已成功释放所有号码" : kNothingToReleaseMessage);
    window.setEditText(ControlId::编辑框_手机号码, "");
}

void releaseNumber(AppState& state, MainWindow& window) {
    showStatus(window, requestRelease(state) ? "当前号码已成功释放" : kNothingToReleaseMessage);
    window.setEditText(ControlId::编辑框_手机号码, "");
}

void blacklistNumber(AppState& state, MainWindow& window) {
    const std::string projectId = window.editText(ControlId::编辑框_项目ID);
    if (requestBlacklist(state, projectId) != 0) {
        showStatus(window, "加黑成功");
        window.setEditText(ControlId::编辑框_手机号码, "");
    } else {
        showStatus(window, "加黑失败");
    }
}

void clearBlacklist(AppState& state, MainWindow& window) {
    const std::string projectId = window.editText(ControlId::编辑框_项目ID);
    showStatus(window, requestClearBlacklist(state, projectId) > 0 ? "清空成功" : "清空失败");
}

}  // namespace vorpa
