#include "actions/SentLogin.h"

#include "service/FormBody.h"

namespace vorpa {
namespace {

constexpr std::string_view kUserIdField = "uid";
constexpr std::string_view kTokenField = "token";
constexpr std::string_view kActionField = "action";

// Calls visit(name, value) for each "name=value" of `body`, in order.
template <typename Visit>
void forEachField(std::string_view body, Visit visit) {
    while (!body.empty()) {
        const std::size_t end = body.find('&');
        const std::string_view field = body.substr(0, end);
        const std::size_t equals = field.find('=');
        visit(field.substr(0, equals), equals == std::string_view::npos ? field.substr(field.size())
                                                                        : field.substr(equals + 1));
        if (end == std::string_view::npos) {
            break;
        }
        body.remove_prefix(end + 1);
    }
}

}  // namespace

SentLogin sentLoginOf(std::string_view body) {
    SentLogin sent;
    forEachField(body, [&sent](std::string_view name, std::string_view value) {
        std::optional<std::string>* slot = name == kUserIdField   ? &sent.userId
                                           : name == kTokenField  ? &sent.token
                                           : name == kActionField ? &sent.action
                                                                  : nullptr;
        if (slot != nullptr && !*slot) {
            *slot = std::string(value);
        }
    });
    return sent;
}

std::string withLoginReplaced(std::string_view body, const LoginState& login) {
    const std::string userId = encodeFormValue(login.userId);
    const std::string token = encodeFormValue(login.token);
    std::string replaced;
    replaced.reserve(body.size() + token.size());
    bool first = true;
    forEachField(body, [&](std::string_view name, std::string_view value) {
        if (!first) {
            replaced += '&';
        }
        first = false;
        if (name == kUserIdField || name == kTokenField) {
            replaced += name;
            replaced += '=';
            replaced += name == kUserIdField ? userId : token;
            return;
        }
        // Any other field goes out exactly as it was.
        replaced.append(name.data(),
                        static_cast<std::size_t>(value.data() + value.size() - name.data()));
    });
    return replaced;
}

}  // namespace vorpa
