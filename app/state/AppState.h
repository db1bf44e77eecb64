#pragma once

// The program-wide state: the two service clients, the login state and the current number.
// One instance lives from start-up to shutdown and is handed to every operation.

#include <memory>
#include <string>
#include <string_view>

#include "app/state/LoginState.h"
#include "service/CookieStore.h"
#include "service/ServiceClient.h"
#include "service/ServiceEndpoint.h"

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
    bool announceSms = true;
    // The per-user settings file: its folder is made on the first save, not before.
    bool makeSettingsFolderOnSave = false;
};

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
    explicit AppState(AppSettings settings);
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Destroys projectListClient, then actionClient, then drops the texts. Runs once; later
    // calls do nothing.
    void releaseGlobals();

    const ServiceEndpoint& endpoint() const { return settings_.endpoint; }
    const std::string& settingsFilePath() const { return settings_.settingsFilePath; }
    bool makeSettingsFolderOnSave() const { return settings_.makeSettingsFolderOnSave; }
    long long pollWaitMs() const { return settings_.pollWaitMs; }
    bool announceSms() const { return settings_.announceSms; }

    // Exchanges on both clients are waited for through `waiter` from now on (null: in the
    // sending call).
    void setExchangeWaiter(ExchangeWaiter* waiter);

    // Posts an action body on actionClient; the reply becomes lastResponse, which is returned.
    const std::string& requestAction(std::string_view body);

    // The cookies both clients share (the service's session cookie among them).
    CookieStore& cookies() { return cookies_; }

    // Carries only the project-list request.
    ServiceClient& projectListClient() { return *projectListClient_; }
    // Carries the login and every other action.
    ServiceClient& actionClient() { return *actionClient_; }

    // The reply the running request function has just received; not passed between operations.
    std::string lastResponse;
    LoginState login;
    // The number rented last: sent by code retrieval, release and blacklisting.
    std::string currentNumber;
    FailedExchanges failedExchanges;
    // The SMS announced last and the number it came to: each arrival is announced once, however
    // many pollings end with it.
    std::string announcedNumber;
    std::string announcedSms;

  private:
    AppSettings settings_;
    CookieStore cookies_;
    std::unique_ptr<ServiceClient> projectListClient_;
    std::unique_ptr<ServiceClient> actionClient_;
};

}  // namespace vorpa
