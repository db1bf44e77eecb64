#pragma once

// The service's state and the thirteen actions that read and change it: accounts and
// balances, login tokens, projects, the number pool, rentals with their SMS, blacklists.
//
// Not thread-safe: the server runs every request under one mutex. Every action checks all
// it needs before it changes anything, so a refused request leaves the state as it was.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/ActionReply.h"
#include "sim/FormFields.h"
#include "sim/Money.h"
#include "sim/SimData.h"

namespace vorpa::sim {

class ServiceState {
  public:
    using Clock = std::chrono::steady_clock;

    // Each SMS arrives a delay after its rental (or hold) drawn from `smsDelay` to
    // `smsDelayUpTo` (just `smsDelay` when that is not longer). `seed` fixes what is drawn.
    ServiceState(SimData data, std::chrono::milliseconds smsDelay,
                 std::chrono::milliseconds smsDelayUpTo, int maxNumbers,
                 std::optional<std::uint64_t> seed = std::nullopt);

    // Runs the action named by the form's "action" field. `sessionCookie` is the value of the
    // request's session cookie (sessionCookieFrom), empty when it carried none.
    ActionReply handle(const FormFields& form, std::string_view sessionCookie,
                       Clock::time_point now);

    // Sign-up through the registration page: the empty text on success, else a message for
    // the page.
    std::string registerAccount(const std::string& id, const std::string& password,
                                const std::string& referrer);
    bool hasAccount(std::string_view id) const;
    // The next `count` numbers rented never receive an SMS.
    void setSilentRentals(int count) { silentRentals_ = count; }

    // Read-only inspection for tests and tools.
    std::optional<Cents> balance(std::string_view account) const;
    std::vector<std::string> heldNumbers(std::string_view account) const;
    // A text that changes whenever accounts, balances, rentals, blacklists or the set of
    // tokens or sessions change; it holds no password, token or cookie.
    std::string snapshot() const;

  private:
    struct Rental {
        std::string owner;
        int projectId = 0;
        Cents price = 0;  // what the current wait cost; refunded when it ends without a code
        Clock::time_point arrivesAt;
        std::string sms;
        bool kept = false;  // kept for a further SMS of projectId by getVcodeAndHoldMobilenum
    };

    // One request under way: its fields, its time and, once checked, the logged-in account and
    // the project its pid names.
    struct Call {
        const FormFields& form;
        std::string_view sessionCookie;
        Clock::time_point now;
        std::string user;
        const SimProject* project = nullptr;
    };

    using Handler = ActionReply (ServiceState::*)(Call&);
    struct ActionEntry;
    static const ActionEntry* findAction(std::string_view name);

    // Account actions.
    ActionReply loginIn(Call& call);
    ActionReply getAllProjectToBind(Call& call);
    ActionReply getUserInfo(Call& call);
    ActionReply checkUserRefer(Call& call);
    ActionReply transfer(Call& call);
    // Number actions.
    ActionReply getMobilenum(Call& call);
    ActionReply getRecvingInfo(Call& call);
    ActionReply getVcodeAndReleaseMobile(Call& call);
    ActionReply getVcodeAndHoldMobilenum(Call& call);
    ActionReply cancelSMSRecv(Call& call);
    ActionReply cancelSMSRecvAll(Call& call);
    ActionReply addIgnoreList(Call& call);
    ActionReply clearIgnoreList(Call& call);

    // Helpers shared by the actions.
    bool loggedIn(Call& call) const;
    bool hasSession(const Call& call) const;
    const SimProject* project(std::string_view pidText) const;
    // Finds the project the request's pid names for call.project; else the refusal:
    // parameter_error without a pid, not_found_project for one that names no project,
    // project_state_error for a switched-off one when `mustBeEnabled`.
    std::optional<ActionReply> refuseProject(Call& call, bool mustBeEnabled) const;
    Rental* heldBy(const std::string& number, const std::string& user);
    bool isBlacklisted(const std::string& user, int pid, const std::string& number) const;
    int heldCount(const std::string& user) const;
    // Ends the rental of `number`, refunding its price when its SMS never came.
    void release(const std::string& number, Clock::time_point now);
    Rental newWait(const std::string& owner, const SimProject& project, Clock::time_point now);
    std::chrono::milliseconds drawSmsDelay();
    std::string newSecret();

    std::map<std::string, SimAccount, std::less<>> accounts_;
    std::map<int, SimProject> projects_;
    std::vector<std::string> pool_;
    std::set<std::string, std::less<>> poolIndex_;  // the same numbers, for lookups
    std::map<std::string, Rental> rentals_;         // by number
    std::map<std::pair<std::string, int>, std::set<std::string>> blacklists_;
    std::map<std::string, std::string> tokens_;                    // token -> account
    std::map<std::string, std::deque<std::string>> userTokens_;    // account -> its tokens
    std::map<std::string, std::string, std::less<>> sessions_;     // session cookie -> account
    std::map<std::string, std::deque<std::string>> userSessions_;  // account -> its cookies
    std::chrono::milliseconds smsDelay_;
    std::chrono::milliseconds smsDelayUpTo_;
    int maxNumbers_;
    int silentRentals_ = 0;
    std::random_device entropy_;
    std::mt19937_64 random_;
};

// The result keywords, spelled as the service spells them.
namespace keyword {
inline constexpr std::string_view kLoginError = "login_error";
inline constexpr std::string_view kNotLogin = "not_login";
inline constexpr std::string_view kNotFoundProject = "not_found_project";
inline constexpr std::string_view kNotFoundMobile = "not_found_moblie";
inline constexpr std::string_view kNotReceive = "not_receive";
inline constexpr std::string_view kNoData = "no_data";
inline constexpr std::string_view kParameterError = "parameter_error";
inline constexpr std::string_view kMaxCount = "max_count_disable";
inline constexpr std::string_view kMobileStateError = "mobile_state_error";
inline constexpr std::string_view kMobileExists = "mobile_exists";
inline constexpr std::string_view kProjectStateError = "project_state_error";
inline constexpr std::string_view kUnknownError = "unknow_error";
// Not in the client's table: it shows them as they are, and judges them as failures.
inline constexpr std::string_view kBalanceNotEnough = "balance_not_enough";
inline constexpr std::string_view kNotFoundUser = "not_found_user";
}  // namespace keyword

}  // namespace vorpa::sim
