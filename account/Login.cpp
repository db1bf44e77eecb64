#include "account/Login.h"

#include <optional>
#include <string>

#include "actions/AccountActions.h"
#include "projects/ProjectList.h"
#include "util/Encoding.h"
#include "util/RegexMatcher.h"
#include "util/SecretMemory.h"

namespace vorpa {

void onLoginClicked(AppState& state, MainWindow& window) {
    RegexMatcher matcher;  // serves this one run of the handler
    const std::string userId = window.editText(ControlId::编辑框_用户名);
    // A password changed on its way out ("?" for what GBK lacks) would be a different one.
    std::optional<std::string> password = window.exactEditText(ControlId::编辑框_密码);
    if (!password) {
        window.showMessage(utf8ToLocal(kPasswordNotLocalMessage));
        return;
    }
    if (const PasswordFault fault = localPasswordFault(*password); fault != PasswordFault::None) {
        wipe(*password);
        window.showMessage(utf8ToLocal(passwordFaultMessage(fault)));
        return;
    }
    const bool accepted = login(state, userId, *password);
    wipe(*password);
    if (accepted) {
        loadProjectList(state, window, matcher);
        window.showMessage(utf8ToLocal("登陆成功"));
    } else {
        window.showMessage(utf8ToLocal("登陆失败"));
    }
}

}  // namespace vorpa
