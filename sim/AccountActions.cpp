// The account half of the service: login, project list, balance, downline check, transfer.

#include "sim/Escaping.h"
#include "sim/ServiceState.h"

namespace vorpa::sim {
namespace {

// Older tokens and session cookies of an account are forgotten beyond this many, so that
// logging in in a loop cannot grow the process without bound.
constexpr std::size_t kMaxTokensPerAccount = 1000;

}  // namespace

ActionReply ServiceState::loginIn(Call& call) {
    const std::string uid = call.form.value("uid");
    const auto it = accounts_.find(uid);
    if (it == accounts_.end() || it->second.password != call.form.value("pwd")) {
        return keywordReply(keyword::kLoginError);
    }
    std::string token = newSecret();
    std::deque<std::string>& own = userTokens_[uid];
    own.push_back(token);
    if (own.size() > kMaxTokensPerAccount) {
        tokens_.erase(own.front());
        own.pop_front();
    }
    tokens_[token] = uid;
    // The session cookie is what the project list asks for; the client's two HTTP clients
    // share it. Old ones are forgotten as tokens are.
    std::string session = newSecret();
    std::deque<std::string>& sessions = userSessions_[uid];
    sessions.push_back(session);
    if (sessions.size() > kMaxTokensPerAccount) {
        sessions_.erase(sessions.front());
        sessions.pop_front();
    }
    sessions_[session] = uid;
    ActionReply reply;
    reply.body = uid + "|" + token;
    reply.outcome = "accepted";
    reply.sessionCookie = std::move(session);
    return reply;
}

ActionReply ServiceState::getAllProjectToBind(Call&) {
    if (projects_.empty()) {
        ActionReply reply = keywordReply(keyword::kNoData);
        reply.charset = Charset::Utf8;
        return reply;
    }
    ActionReply reply;
    reply.charset = Charset::Utf8;
    reply.mediaType = "application/json";
    reply.body = "[";
    for (const auto& [id, item] : projects_) {
        if (reply.body.size() > 1) {
            reply.body += ",";
        }
        // Field order matters: the client reads ID, Money and Title in this order, and
        // needs a further field after the title.
        reply.body += "{\"ID\":" + std::to_string(id) + ",\"Money\":" + formatAmount(item.price) +
                      ",\"Title\":\"" + jsonEscape(item.title) + "\",\"Note\":\"" +
                      jsonEscape(item.note) + "\",\"State\":" + (item.enabled ? "1" : "0") + "}";
    }
    reply.body += "]";
    reply.outcome = std::to_string(projects_.size()) + " projects";
    return reply;
}

ActionReply ServiceState::getUserInfo(Call& call) {
    const SimAccount& account = accounts_.at(call.user);
    ActionReply reply;
    reply.charset = Charset::Utf8;
    reply.mediaType = "text/html";
    reply.body = "<div class=\"user-info\"><p>账号：" + htmlEscape(account.id) +
                 "</p><p>余额：<strong>" + formatAmount(account.balance) + "</strong> 元</p></div>";
    reply.outcome = "balance " + formatAmount(account.balance);
    return reply;
}

ActionReply ServiceState::checkUserRefer(Call& call) {
    const std::string other = call.form.value("u");
    const std::string referrer = call.form.value("r_u");
    const auto it = accounts_.find(other);
    const bool downline =
        !referrer.empty() && it != accounts_.end() && it->second.referrer == referrer;
    ActionReply reply = keywordReply(downline ? "1" : "0");
    reply.outcome = other + (downline ? " is a downline of " : " is not a downline of ") + referrer;
    return reply;
}

ActionReply ServiceState::transfer(Call& call) {
    const auto amount = parseAmount(call.form.value("transfer_amount"));
    const std::string target = call.form.value("transfer_uid");
    if (!amount || *amount <= 0 || target.empty() || target == call.user) {
        return keywordReply(keyword::kParameterError);
    }
    const auto to = accounts_.find(target);
    if (to == accounts_.end()) {
        return keywordReply(keyword::kNotFoundUser);
    }
    SimAccount& from = accounts_.at(call.user);
    if (from.balance < *amount) {
        return keywordReply(keyword::kBalanceNotEnough);
    }
    from.balance -= *amount;
    to->second.balance += *amount;
    ActionReply reply = keywordReply("1");
    reply.outcome = "1 (" + formatAmount(*amount) + " from " + call.user + " to " + target + ")";
    return reply;
}

}  // namespace vorpa::sim
