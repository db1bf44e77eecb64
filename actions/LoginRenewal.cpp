#include "actions/LoginRenewal.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "actions/AccountActions.h"
#include "actions/SentLogin.h"
#include "protocol/LoginReply.h"
#include "service/FormBody.h"
#include "util/SecretMemory.h"

namespace vorpa {
namespace {

constexpr std::string_view kNotLogin = "not_login";
constexpr std::string_view kLoginAction = "loginIn";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether a request sent as `sent` may be renewed with the kept account: it went out with that
// account's login (a body without uid, such as the project list's, with the session cookie of
// the current login), and it is no login itself.
bool renewable(const AppState& state, const SentLogin& sent) {
    const KeptLogin& kept = state.keptLogin;
    if (kept.account().empty() || kept.stopped() || sent.action == kLoginAction) {
        return false;
    }
    if (sent.userId) {
        return *sent.userId == encodeFormValue(kept.account());
    }
    return state.login().userId == kept.account();
}

// Whether the login has been renewed since `sent` went out: the current token is another one.
bool renewedSince(const AppState& state, const SentLogin& sent) {
    return sent.token && *sent.token != encodeFormValue(state.login().token);
}

// The login body for the kept account, or nothing when no password is at hand.
std::optional<std::string> renewalBody(AppState& state) {
    const std::optional<SecretText> password = state.keptLogin.password();
    if (!password) {
        return std::nullopt;
    }
    return loginBody(state.keptLogin.account(), password->view());
}

enum class Renewal { Renewed, NoAnswer, Stopped, NotPossible };

// Reads the renewal's login reply: accepted, unanswered, or refused (which stops renewing).
Renewal takeRenewal(AppState& state, const ServiceReply& reply, const std::string& account) {
    if (isFailedExchange(reply)) {
        return Renewal::NoAnswer;
    }
    if (takeLoginReply(state, reply, account)) {
        return Renewal::Renewed;
    }
    state.keptLogin.stop(RenewalStop::LoginRefused);
    return Renewal::Stopped;
}

// Logs in again with the kept account, waiting for the reply; `failed` gets it when it brought
// no answer.
Renewal renewNow(AppState& state, ServiceReply& failed) {
    std::optional<std::string> body = renewalBody(state);
    if (!body) {
        return Renewal::NotPossible;
    }
    const std::string account = state.keptLogin.account();
    state.keptLogin.setRenewing(true);
    // Kept to itself: the reply the caller reads is its own request's.
    failed = state.request(ClientName::Action, *body, ReplyKeeping::ToItself);
    wipe(*body);
    state.keptLogin.setRenewing(false);
    const Renewal renewal = takeRenewal(state, failed, account);
    state.keptLogin.runWaiting();
    return renewal;
}

// A renewal started from the event loop is on the wire: waits for its end through the state's
// waiter, which keeps the window alive meanwhile (its reply arrives through the event loop).
// False when it could not wait.
bool awaitRenewal(AppState& state) {
    ExchangeWaiter* const waiter = state.exchangeWaiter();
    if (waiter == nullptr) {
        return false;
    }
    struct Ended {
        std::mutex mutex;
        std::condition_variable changed;
        bool ended = false;
        void set() {
            {
                const std::lock_guard lock(mutex);
                ended = true;
            }
            changed.notify_all();
        }
    };
    const auto ended = std::make_shared<Ended>();
    state.keptLogin.afterRenewal([ended] { ended->set(); });
    waiter->awaitExchange(
        [ended] {
            std::unique_lock lock(ended->mutex);
            ended->changed.wait(lock, [&] { return ended->ended; });
        },
        [ended] { ended->set(); });
    return !state.keptLogin.renewing();
}

ServiceReply sendAgain(AppState& state, ClientName client, const std::string& body,
                       ReplyKeeping keeping) {
    ServiceReply again = state.request(client, withLoginReplaced(body, state.login()), keeping);
    if (answersNotLogin(again)) {
        state.keptLogin.stop(RenewalStop::NotLoginAgain);
    }
    return again;
}

using Done = std::function<void(ServiceReply)>;

void startAgain(AppState& state, ClientName client, const std::string& body, Done done) {
    state.startRequest(client, withLoginReplaced(body, state.login()),
                       [&state, done = std::move(done)](ServiceReply again) {
                           if (answersNotLogin(again)) {
                               state.keptLogin.stop(RenewalStop::NotLoginAgain);
                           }
                           done(std::move(again));
                       });
}

// The first reply to a request started from the event loop.
void afterFirstReply(AppState& state, ClientName client, std::shared_ptr<const std::string> body,
                     Done done, ServiceReply reply) {
    if (!answersNotLogin(reply)) {
        done(std::move(reply));
        return;
    }
    const SentLogin sent = sentLoginOf(*body);
    if (!renewable(state, sent)) {
        done(std::move(reply));
        return;
    }
    // Once a renewal has ended: again with its login, or the refusal as it was.
    auto next = [&state, client, body, sent, done, reply]() {
        if (renewedSince(state, sent) && !state.keptLogin.stopped()) {
            startAgain(state, client, *body, done);
        } else {
            done(reply);
        }
    };
    if (state.keptLogin.renewing()) {
        state.keptLogin.afterRenewal(std::move(next));
        return;
    }
    if (renewedSince(state, sent)) {
        next();
        return;
    }
    std::optional<std::string> login = renewalBody(state);
    if (!login) {
        done(std::move(reply));
        return;
    }
    state.keptLogin.setRenewing(true);
    state.startRequest(
        client, std::move(*login),
        [&state, account = state.keptLogin.account(), next, done, reply](ServiceReply answer) {
            state.keptLogin.setRenewing(false);
            switch (takeRenewal(state, answer, account)) {
                case Renewal::Renewed:
                    next();
                    break;
                case Renewal::NoAnswer:
                    // Unanswered: the caller tries again at its own pace, renewing then.
                    done(std::move(answer));
                    break;
                case Renewal::Stopped:
                case Renewal::NotPossible:
                    done(reply);
                    break;
            }
            state.keptLogin.runWaiting();
        });
}

}  // namespace

bool answersNotLogin(const ServiceReply& reply) {
    if (isFailedExchange(reply)) {
        return false;
    }
    std::string_view text = reply.text;
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text == kNotLogin;
}

ServiceReply requestRenewingLogin(AppState& state, ClientName client, std::string body,
                                  ReplyKeeping keeping) {
    ServiceReply reply = state.request(client, body, keeping);
    if (!answersNotLogin(reply)) {
        return reply;
    }
    const SentLogin sent = sentLoginOf(body);
    if (!renewable(state, sent)) {
        return reply;
    }
    if (state.keptLogin.renewing() && !awaitRenewal(state)) {
        return reply;  // never a second login beside one on the wire
    }
    if (!renewedSince(state, sent)) {
        if (state.keptLogin.stopped()) {
            return reply;
        }
        ServiceReply loginReply;
        switch (renewNow(state, loginReply)) {
            case Renewal::Renewed:
                break;
            case Renewal::NoAnswer:
                return loginReply;
            case Renewal::Stopped:
            case Renewal::NotPossible:
                return reply;
        }
    }
    return sendAgain(state, client, body, keeping);
}

void startRequestRenewingLogin(AppState& state, ClientName client, std::string body,
                               std::function<void(ServiceReply)> done) {
    auto sent = std::make_shared<const std::string>(std::move(body));
    state.startRequest(client, *sent,
                       [&state, client, sent, done = std::move(done)](ServiceReply reply) mutable {
                           afterFirstReply(state, client, sent, std::move(done), std::move(reply));
                       });
}

std::string_view renewalStopMessage(RenewalStop why, bool english) {
    switch (why) {
        case RenewalStop::NotLoginAgain:
            return english ? "still not logged in after logging in again; stopped, log in again"
                           : "重新登录后仍然没有登录，已停止，请重新登录";
        case RenewalStop::LoginRefused:
            return english ? "logging in again was refused (wrong user id or password); stopped"
                           : "自动重新登录被拒绝(用户名密码错误)，已停止，请重新登录";
    }
    return {};
}

}  // namespace vorpa
