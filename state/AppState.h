#pragma once

// The program-wide state: the three service clients, the login state, the current number and
// the program's clock. One instance lives from start-up to shutdown and is handed to every
// operation.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "history/HeldLedger.h"
#include "history/HistoryRecorder.h"
#include "protocol/LoginState.h"
#include "protocol/ServiceReply.h"
#include "service/CookieStore.h"
#include "service/ServiceClient.h"
#include "service/ServiceEndpoint.h"
#include "state/HistoryRecording.h"
#include "state/KeptLogin.h"
#include "state/ProjectPrices.h"
#include "util/Clock.h"
#include "util/SettingsTable.h"

namespace vorpa {

// The pause between two code requests of the product, desktop and command line alike (the
// window's label says every 5 seconds); numbers/CodePolling.h has the rest of the rule.
inline constexpr long long kCodePollWaitMs = 5000;

struct AppSettings {
    ServiceEndpoint endpoint = ServiceEndpoint::fromEnvironment();
    // Where the default project is kept (pz.ini; util/SettingsLocation.h says where).
    std::string settingsFilePath = "pz.ini";
    ChannelLimits limits = {};
    // The pause between two code requests; tests shorten it.
    long long pollWaitMs = kCodePollWaitMs;
    // pz.ini [提醒] 通知, read at start-up: whether an arrived SMS is announced on the desktop.
    bool announceSms = setting::kSmsNotice.defaultOn;
    // The per-user settings file: its folder is made on the first save, not before.
    bool makeSettingsFolderOnSave = false;
};

// The three service clients, by what they carry.
enum class ClientName {
    ProjectList,  // projectListClient: the project-list request alone
    Action,       // actionClient: the login and every other action
    Board,        // the number board's client: its requests, started from the event loop
};

// Whether a reply also becomes lastResponse. The project list and the code polling keep their
// replies to themselves (the client that carried one keeps no copy either); every other
// action's reply replaces lastResponse.
enum class ReplyKeeping { AsLastResponse, ToItself };

// The exchanges that failed since start-up: how many, and the last one, so that the end of an
// event can tell the user why its request failed.
struct FailedExchanges {
    unsigned long count = 0;
    // The count when the user was last told; a nested event's report is not repeated.
    unsigned long reported = 0;
    ExchangeFailure last;
};

class AppState {
  public:
    // On the system's clock.
    explicit AppState(AppSettings settings);
    // On `clock`, which outlives the state: what the program's front-end handed to the history
    // too, or a test's own.
    AppState(AppSettings settings, const Clock& clock);
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Destroys projectListClient, then actionClient, then the board's client, then drops the
    // texts (the waiter's asynchronous exchanges must have ended before). Runs once; later
    // calls do nothing.
    void releaseGlobals();

    const ServiceEndpoint& endpoint() const { return settings_.endpoint; }
    const std::string& settingsFilePath() const { return settings_.settingsFilePath; }
    bool makeSettingsFolderOnSave() const { return settings_.makeSettingsFolderOnSave; }
    long long pollWaitMs() const { return settings_.pollWaitMs; }
    bool announceSms() const { return settings_.announceSms; }
    // The program's one clock: every time shown or recorded is read from it.
    const Clock& clock() const { return clock_ != nullptr ? *clock_ : systemClock_; }

    // Exchanges on both clients are waited for through `waiter` from now on (null: in the
    // sending call).
    void setExchangeWaiter(ExchangeWaiter* waiter);
    // The waiter set last, or null.
    ExchangeWaiter* exchangeWaiter() const { return waiter_; }

    // The one way a request reaches the service: posts `body` to the action endpoint on the
    // named client and returns the reply; with AsLastResponse the reply also replaces
    // lastResponse. After releaseGlobals nothing is sent and the reply is empty.
    ServiceReply request(ClientName client, std::string_view body, ReplyKeeping keeping);

    // request without waiting, for the parts that run from the event loop (the number board):
    // `done` gets the reply once the exchange has ended, from the waiter's event loop, never
    // inside this call when the waiter starts exchanges that way (ExchangeWaiter::startExchange);
    // otherwise the exchange is made in this call, as request makes it. The reply never becomes
    // lastResponse, and a failure is not counted in failedExchanges: it is the caller's to
    // show. One at a time per client: while one is under way, another gets an Aborted reply.
    void startRequest(ClientName client, std::string body, std::function<void(ServiceReply)> done);

    // Where the operations record what they did: the history set here, or nothing (the
    // default). Records that fail are counted in unsavedHistory.
    HistoryRecorder& history() { return historyOutlet_; }
    // Given the outlet itself (history()), nothing changes: it would forward to itself.
    void setHistory(HistoryRecorder* history) {
        if (history != &historyOutlet_) {
            history_ = history ? history : &noHistory_;
        }
    }

    // What the numbers this program polls are told to (their request counts): the held
    // numbers' store, or nothing (the default). Null: nothing.
    HeldLedger& heldLedger() { return *heldLedger_; }
    void setHeldLedger(HeldLedger* ledger) { heldLedger_ = ledger ? ledger : &noLedger_; }

    // The prices of the last project list, by project ID: what a rental records as its price.
    ProjectPrices& projectPrices() { return projectPrices_; }
    const ProjectPrices& projectPrices() const { return projectPrices_; }

    // The cookies both clients share (the service's session cookie among them).
    CookieStore& cookies() { return cookies_; }

    // The reply the running request function has just received; not passed between operations.
    const std::string& lastResponse() const { return lastResponse_; }

    // What the last accepted login returned; replaced by each accepted login, never cleared.
    const LoginState& login() const { return login_; }
    void acceptLogin(LoginState login) { login_ = std::move(login); }

    // The number rented last: sent by code retrieval, release and blacklisting.
    const std::string& currentNumber() const { return currentNumber_; }
    void setCurrentNumber(std::string number) { currentNumber_ = std::move(number); }

    FailedExchanges failedExchanges;
    // The records the history could not save, so that the user is told once.
    UnsavedHistory unsavedHistory;
    // The SMS announced last and the number it came to: each arrival is announced once, however
    // many pollings end with it.
    std::string announcedNumber;
    std::string announcedSms;
    // What renews a lapsed login: the account and password of this run's last login.
    KeptLogin keptLogin;
    // Told of each SMS the main window's polling brings, once per arrival, announced or not:
    // the number, the code found and the SMS (GBK), and the project ID in the window. Empty:
    // nobody listens ([提醒] 命令 unset).
    std::function<void(std::string_view number, std::string_view code, std::string_view sms,
                       std::string_view projectId)>
        codeArrived;

  private:
    AppState(AppSettings settings, const Clock* clock);
    ServiceClient* client(ClientName name) const;

    AppSettings settings_;
    // The clock handed in; null: systemClock_.
    const Clock* clock_;
    SystemClock systemClock_;
    std::string lastResponse_;
    LoginState login_;
    std::string currentNumber_;
    ExchangeWaiter* waiter_ = nullptr;
    NoHistory noHistory_;
    HistoryRecorder* history_ = &noHistory_;
    CountingRecorder historyOutlet_{history_, unsavedHistory, settings_.endpoint.baseUrl()};
    NoHeldLedger noLedger_;
    HeldLedger* heldLedger_ = &noLedger_;
    ProjectPrices projectPrices_;
    CookieStore cookies_;
    std::unique_ptr<ServiceClient> projectListClient_;
    std::unique_ptr<ServiceClient> actionClient_;
    std::unique_ptr<ServiceClient> boardClient_;
};

}  // namespace vorpa
