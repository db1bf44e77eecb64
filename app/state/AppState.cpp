/*
 * Builds the two service clients over one cookie store, counts their failed exchanges, and tears
 * both down in a fixed order.
 */
#include "app/state/AppState.h"

#include <utility>

#include "service/PostAction.h"

namespace vorpa {

AppState::AppState(AppSettings settings)
    : settings_(std::move(settings)),
      projectListClient_(std::make_unique<ServiceClient>(cookies_, settings_.limits)),
      actionClient_(std::make_unique<ServiceClient>(cookies_, settings_.limits)) {
    // An aborted exchange changes neither the count nor the last failure. The lambda keeps `this`,
    // which stays valid because an AppState is neither copied nor moved.
    auto record = [this](const ExchangeFailure& failure) {
        if (failure.failed() && failure.kind != ExchangeFailure::Kind::Aborted) {
            ++failedExchanges.count;
            failedExchanges.last = failure;
        }
    };
    projectListClient_->setObserver(record);
    actionClient_->setObserver(record);
}

void AppState::setExchangeWaiter(ExchangeWaiter* waiter) {
    for (ServiceClient* client : {projectListClient_.get(), actionClient_.get()}) {
        // Both pointers are null after releaseGlobals.
        if (client != nullptr) {
            client->setWaiter(waiter);
        }
    }
}

AppState::~AppState() {
    // Left to the members' own destruction, the action client would go first.
    releaseGlobals();
}

const std::string& AppState::requestAction(std::string_view body) {
    lastResponse = postAction(*actionClient_, settings_.endpoint, body);
    return lastResponse;
}

void AppState::releaseGlobals() {
    projectListClient_.reset();
    actionClient_.reset();
    lastResponse.clear();
    login = {};
    currentNumber.clear();
    announcedNumber.clear();
    announcedSms.clear();
}

}  // namespace vorpa
