/*
 * Routes a form request to its action handler and keeps the accounts, rentals and blacklists that
 * handlers work on. handle() finds the action in a table, then checks the caller, the required
 * fields and the project in that order, collecting the results in a Call that it passes to the
 * handler. The helpers below answer the questions handlers share, such as who holds a number, and
 * release() settles the money when a rental ends. Sign-up bypasses the table through
 * registerAccount.
 */
#include "sim/ServiceState.h"

#include <algorithm>
#include <array>

namespace vorpa::sim {
namespace {

// Sign-ups through the registration page stop here, so that a loop of sign-ups cannot grow
// the process without bound.
constexpr std::size_t kMaxAccounts = 10000;
// Counted in bytes of UTF-8, while the form's maxlength counts characters: 64 Chinese characters
// pass the form but take 192 bytes and are refused here.
constexpr std::size_t kMaxPasswordBytes = 64;

}  // namespace

// Who may call an action: anyone, a client holding the session cookie of a login, or a
// request whose uid and token name a live login.
enum class Caller { Anyone, Session, Token };

// What the pid field must name before the action runs (refusals in refuseProject).
enum class Pid { Free, Project, EnabledProject };

// One row of the action table. Slots of `more` that a row leaves out stay empty views, which
// handle() skips; a row without a Pid value gets Pid::Free and so no project lookup.
struct ServiceState::ActionEntry {
    std::string_view name;
    Handler handler;
    Caller caller;
    std::array<std::string_view, 4> more;  // further fields that must be present
    Pid pid = Pid::Free;
};

const ServiceState::ActionEntry* ServiceState::findAction(std::string_view name) {
    using S = ServiceState;
    // Built once on the first call and kept for the life of the process, so the returned pointer
    // stays valid. An action added here needs its handler declared in the class and the strictest
    // Caller it requires, since handle() takes its checks from this row.
    static const ActionEntry kActions[] = {
        {"loginIn", &S::loginIn, Caller::Anyone, {"uid", "pwd"}},
        {"getAllProjectToBind", &S::getAllProjectToBind, Caller::Session, {"key"}},
        {"getUserInfo", &S::getUserInfo, Caller::Token, {}},
        {"checkUserRefer", &S::checkUserRefer, Caller::Anyone, {"u", "r_u"}},
        {"transfer", &S::transfer, Caller::Token, {"transfer_amount", "transfer_uid"}},
        {"getMobilenum", &S::getMobilenum, Caller::Token, {}, Pid::EnabledProject},
        {"getRecvingInfo", &S::getRecvingInfo, Caller::Token, {"pid"}},
        {"getVcodeAndReleaseMobile",
         &S::getVcodeAndReleaseMobile,
         Caller::Token,
         {"mobile", "author_uid"}},
        {"getVcodeAndHoldMobilenum",
         &S::getVcodeAndHoldMobilenum,
         Caller::Token,
         {"mobile", "next_pid", "author_uid"}},
        {"cancelSMSRecv", &S::cancelSMSRecv, Caller::Token, {"mobile"}},
        {"cancelSMSRecvAll", &S::cancelSMSRecvAll, Caller::Token, {}},
        {"addIgnoreList", &S::addIgnoreList, Caller::Token, {"mobiles"}, Pid::Project},
        {"clearIgnoreList", &S::clearIgnoreList, Caller::Token, {}, Pid::Project},
    };
    for (const ActionEntry& entry : kActions) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// Members are initialised in the order the class declares them: pool_ must come before poolIndex_,
// which copies from it, and entropy_ before random_, which may draw two values from it to form a
// 64-bit seed. An upper delay below smsDelay is raised to it: 5000 ms with 2000 ms gives 5000 for
// both.
ServiceState::ServiceState(SimData data, std::chrono::milliseconds smsDelay,
                           std::chrono::milliseconds smsDelayUpTo, int maxNumbers,
                           std::optional<std::uint64_t> seed)
    : pool_(std::move(data.numbers)),
      poolIndex_(pool_.begin(), pool_.end()),
      smsDelay_(smsDelay),
      smsDelayUpTo_(std::max(smsDelay, smsDelayUpTo)),
      maxNumbers_(maxNumbers),
      random_(seed ? *seed : (std::uint64_t{entropy_()} << 32 | entropy_())) {
    for (SimAccount& account : data.accounts) {
        std::string id = account.id;
        // emplace keeps the first entry when an id repeats, so duplicates have to be ruled out
        // beforehand, as validateSimData does.
        accounts_.emplace(std::move(id), std::move(account));
    }
    for (SimProject& project : data.projects) {
        projects_.emplace(project.id, std::move(project));
    }
}

ActionReply ServiceState::handle(const FormFields& form, std::string_view sessionCookie,
                                 Clock::time_point now) {
    const ActionEntry* entry = findAction(form.value("action"));
    if (entry == nullptr) {
        ActionReply reply = keywordReply(keyword::kUnknownError);
        reply.outcome = "unknown action";
        return reply;
    }
    Call call{form, sessionCookie, now, {}, nullptr};
    // loggedIn also fills call.user, so handlers of Token actions can rely on it. For Session and
    // Anyone actions call.user is still empty when the handler starts.
    const bool admitted = entry->caller == Caller::Anyone ||
                          (entry->caller == Caller::Session ? hasSession(call) : loggedIn(call));
    if (!admitted) {
        return keywordReply(keyword::kNotLogin);
    }
    // Runs after the login check, so a transfer lacking both token and amount is answered with
    // not_login, not parameter_error.
    for (const std::string_view field : entry->more) {
        if (!field.empty() && !form.has(field)) {
            return keywordReply(keyword::kParameterError);
        }
    }
    // getMobilenum needs a project that is switched on, while the ignore-list actions also accept
    // one that is switched off. On success call.project is set for the handler.
    if (entry->pid != Pid::Free) {
        if (auto refusal = refuseProject(call, entry->pid == Pid::EnabledProject)) {
            return *refusal;
        }
    }
    return (this->*entry->handler)(call);
}

// The token must belong to the uid sent with it: a live token of one account sent with another
// account's uid is refused. call.user is set only on success.
bool ServiceState::loggedIn(Call& call) const {
    const std::string uid = call.form.value("uid");
    const auto it = tokens_.find(call.form.value("token"));
    if (uid.empty() || it == tokens_.end() || it->second != uid) {
        return false;
    }
    call.user = uid;
    return true;
}

bool ServiceState::hasSession(const Call& call) const {
    return !call.sessionCookie.empty() && sessions_.find(call.sessionCookie) != sessions_.end();
}

std::optional<ActionReply> ServiceState::refuseProject(Call& call, bool mustBeEnabled) const {
    const std::string pid = call.form.value("pid");
    if (pid.empty()) {
        return keywordReply(keyword::kParameterError);
    }
    // Points into projects_, so the handler reads the stored project and not a copy.
    call.project = project(pid);
    if (call.project == nullptr) {
        return keywordReply(keyword::kNotFoundProject);
    }
    if (mustBeEnabled && !call.project->enabled) {
        ActionReply reply = keywordReply(keyword::kProjectStateError);
        reply.outcome = "project_state_error (project " + pid + " is switched off)";
        return reply;
    }
    return std::nullopt;
}

// Accepts digits only, because std::stoi would also take signs and leading blanks. Nine digits at
// most keep the value within int (999999999 is below 2147483647), so stoi cannot throw. Leading
// zeros are allowed: "007" finds project 7. Empty text needs its own test, since all_of is true
// for it.
const SimProject* ServiceState::project(std::string_view pidText) const {
    constexpr std::size_t kMaxDigits = 9;
    if (pidText.empty() || pidText.size() > kMaxDigits ||
        !std::all_of(pidText.begin(), pidText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return nullptr;
    }
    const auto it = projects_.find(std::stoi(std::string(pidText)));
    return it == projects_.end() ? nullptr : &it->second;
}

// Null means either that nobody rents the number or that another account does; callers cannot tell
// which. The pointer stays valid until that rental is erased, as map entries do not move.
ServiceState::Rental* ServiceState::heldBy(const std::string& number, const std::string& user) {
    const auto it = rentals_.find(number);
    return it != rentals_.end() && it->second.owner == user ? &it->second : nullptr;
}

// Blacklists are kept per account and project, so a number ignored for one project is still open
// to the same account for another.
bool ServiceState::isBlacklisted(const std::string& user, int pid,
                                 const std::string& number) const {
    const auto it = blacklists_.find({user, pid});
    return it != blacklists_.end() && it->second.count(number) != 0;
}

// Counts by walking all rentals, including those kept for a further SMS.
int ServiceState::heldCount(const std::string& user) const {
    return static_cast<int>(std::count_if(rentals_.begin(), rentals_.end(), [&](const auto& entry) {
        return entry.second.owner == user;
    }));
}

void ServiceState::release(const std::string& number, Clock::time_point now) {
    const auto it = rentals_.find(number);
    if (it == rentals_.end()) {
        return;
    }
    // The refund applies strictly before arrivesAt. With a price of 50 and arrival at second 10, a
    // release at second 9 gives 50 back, and one at second 10 gives nothing. It must precede the
    // erase, which destroys the owner and price read here.
    if (now < it->second.arrivesAt) {
        const auto account = accounts_.find(it->second.owner);
        if (account != accounts_.end()) {
            account->second.balance += it->second.price;
        }
    }
    rentals_.erase(it);
}

// Joins four random words of eight hex digits each into 32 characters, lowest digit first, so 0x12
// becomes "21000000". It draws from entropy_ and not random_, so a fixed seed does not fix the
// secrets.
std::string ServiceState::newSecret() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string secret;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t bits = entropy_();
        for (int j = 0; j < 8; ++j) {
            secret.push_back(kHex[bits & 0x0F]);
            bits >>= 4;
        }
    }
    return secret;
}

std::string ServiceState::registerAccount(const std::string& id, const std::string& password,
                                          const std::string& referrer) {
    if (accounts_.size() >= kMaxAccounts) {
        return "注册已满，请稍后再试";
    }
    if (accounts_.count(id) != 0) {
        return "该账号已被注册";
    }
    // The new account goes through the same checks as loaded data. The candidate holds just this
    // one account, so validateSimData cannot see a clash with existing ids; the lookup above does
    // that. It sets no upper limit on passwords either, hence the extra length test.
    SimData candidate;
    candidate.accounts.push_back({id, password, 0, referrer});
    if (!validateSimData(candidate).empty() || password.size() > kMaxPasswordBytes) {
        return "账号或密码不符合要求";
    }
    accounts_.emplace(id, candidate.accounts.front());
    return {};
}

bool ServiceState::hasAccount(std::string_view id) const {
    return accounts_.find(id) != accounts_.end();
}

// nullopt means that the account does not exist, which differs from a balance of 0.
std::optional<Cents> ServiceState::balance(std::string_view account) const {
    const auto it = accounts_.find(account);
    return it == accounts_.end() ? std::nullopt : std::optional<Cents>(it->second.balance);
}

// The numbers come out in ascending text order, because rentals_ is a map keyed by number.
std::vector<std::string> ServiceState::heldNumbers(std::string_view account) const {
    std::vector<std::string> numbers;
    for (const auto& [number, rental] : rentals_) {
        if (rental.owner == account) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

// The maps iterate in key order, so the text does not depend on the order in which entries were
// added, and two snapshots can be compared as strings.
std::string ServiceState::snapshot() const {
    std::string out = "accounts\n";
    for (const auto& [id, account] : accounts_) {
        out += id + " " + std::to_string(account.balance) + " " + account.referrer + "\n";
    }
    out += "rentals\n";
    for (const auto& [number, rental] : rentals_) {
        out += number + " " + rental.owner + " " + std::to_string(rental.projectId) + " " +
               std::to_string(rental.price) + " " +
               std::to_string(rental.arrivesAt.time_since_epoch().count()) +
               (rental.kept ? " kept" : "") + "\n";
    }
    out += "blacklists\n";
    for (const auto& [key, numbers] : blacklists_) {
        out += key.first + " " + std::to_string(key.second) + ":";
        for (const std::string& number : numbers) {
            out += " " + number;
        }
        out += "\n";
    }
    out += "tokens " + std::to_string(tokens_.size()) + "\n";
    out += "sessions " + std::to_string(sessions_.size()) + "\n";
    return out;
}

}  // namespace vorpa::sim
