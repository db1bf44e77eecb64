/*
 * Ties a saved login to the password in the desktop's keyring. renewFromKeyring runs before the
 * command and only leaves a lookup with the state; takeRenewedLogin runs after it, compares the
 * state's login with the session's and copies over a new one. Keyring failures become notes and do
 * not change the exit status. Forgetting a password needs the session's account, so runProgram
 * does it before the session file is removed.
 */
#include "cli/RememberedLogin.h"

#include <string.h>

#include <optional>
#include <string>

#include "actions/LoginRenewal.h"
#include "cli/Keyring.h"
#include "util/Encoding.h"

namespace vorpa::cli {
namespace {

bool english(const Output& out) {
    return out.language() == Language::English;
}

}  // namespace

void rememberLogin(Output& out, std::string_view service, std::string_view account,
                   std::string_view password) {
    const KeyringOutcome kept = rememberPassword(service, account, password);
    // Set on success and failure alike, so that a JSON caller can test it without reading the
    // note.
    out.field("remembered", kept.ok);
    if (kept.ok) {
        out.note("keyring", english(out) ? "the password is kept in the desktop's keyring"
                                         : "密码已保存在桌面的密钥环中");
        return;
    }
    out.note("keyring",
             (english(out) ? "no keyring (Secret Service) could keep the password, so it was not "
                             "remembered: "
                           : "没有可用的密钥环(Secret Service)，密码没有保存：") +
                 kept.problem);
}

// Without a saved service and user there is nothing to look up, and no source is set.
void renewFromKeyring(AppState& state, const Session& session) {
    if (session.service.empty() || session.login.userId.empty()) {
        return;
    }
    state.keptLogin.keepSource(
        session.login.userId,
        [service = session.service](std::string_view account) -> std::optional<SecretText> {
            std::optional<SecretText> found = rememberedPassword(service, localToUtf8(account));
            if (!found) {
                return std::nullopt;
            }
            // Kept as typed (UTF-8); the service reads it in GBK, as login sends it.
            std::string local = utf8ToLocal(found->view());
            // SecretText gets the converted password, then the plain string is cleared by hand,
            // since its destructor would free the bytes as they are. explicit_bzero is used
            // because a plain memset before the end of a scope may be optimised away.
            SecretText password{local};
            explicit_bzero(local.data(), local.size());
            return password;
        });
}

bool takeRenewedLogin(Output& out, const AppState& state, Session& session) {
    // No return here: a stop is reported even if the login has changed as well.
    if (state.keptLogin.stops() > 0) {
        out.note("login", renewalStopMessage(state.keptLogin.lastStop(), english(out)));
    }
    const LoginState& now = state.login();
    // A different user or a different token counts as renewed: the same user with a new token
    // gives true, and runProgram then saves the session. A state that is logged out leaves the
    // saved login as it was.
    if (session.service.empty() || !now.loggedIn() ||
        (now.userId == session.login.userId && now.token == session.login.token)) {
        return false;
    }
    session.login = now;
    out.note("login", english(out) ? "the login had lapsed: logged in again with the password "
                                     "from the keyring"
                                   : "登录已失效，已用密钥环中的密码重新登录");
    return true;
}

// The result tells whether the keyring answered; logout goes on to remove the session file either
// way.
bool forgetRememberedLogin(Output& out, std::string_view service, std::string_view account) {
    const KeyringOutcome forgotten = forgetPassword(service, account);
    if (forgotten.ok) {
        out.note("keyring", english(out) ? "the password was removed from the keyring"
                                         : "已从密钥环中删除密码");
        return true;
    }
    out.note("keyring",
             (english(out) ? "no keyring (Secret Service) could be reached, so no password was "
                             "removed: "
                           : "没有可用的密钥环(Secret Service)，没有删除密码：") +
                 forgotten.problem);
    return false;
}

}  // namespace vorpa::cli
