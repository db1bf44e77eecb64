#include "state/AppState.h"

#include <utility>

#include "protocol/ReplyLimits.h"

namespace vorpa {

AppState::AppState(AppSettings settings) : AppState(std::move(settings), nullptr) {}

AppState::AppState(AppSettings settings, const Clock& clock)
    : AppState(std::move(settings), &clock) {}

AppState::AppState(AppSettings settings, const Clock* clock)
    : settings_(std::move(settings)),
      clock_(clock),
      projectListClient_(std::make_unique<ServiceClient>(cookies_, settings_.limits)),
      actionClient_(std::make_unique<ServiceClient>(cookies_, settings_.limits)),
      boardClient_(std::make_unique<ServiceClient>(cookies_, settings_.limits)) {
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
    waiter_ = waiter;
    for (ServiceClient* client :
         {projectListClient_.get(), actionClient_.get(), boardClient_.get()}) {
        if (client != nullptr) {
            client->setWaiter(waiter);
        }
    }
}

AppState::~AppState() {
    releaseGlobals();
}

ServiceClient* AppState::client(ClientName name) const {
    switch (name) {
        case ClientName::ProjectList:
            return projectListClient_.get();
        case ClientName::Action:
            return actionClient_.get();
        case ClientName::Board:
            return boardClient_.get();
    }
    return nullptr;
}

namespace {

// The reply to `body` may be only as long as what it asks for can be (protocol/ReplyLimits.h).
void limitReplyTo(ServiceClient& channel, std::string_view body) {
    if (const auto limit = replyLimitFor(body)) {
        channel.limitReply(*limit);
    }
}

ServiceReply replyOf(ServiceClient& channel, bool handOver) {
    ServiceReply reply;
    reply.text = handOver ? channel.takeResponseText() : channel.responseText();
    reply.status = channel.statusCode();
    reply.completed = channel.completed();
    reply.failure = channel.failure();
    return reply;
}

}  // namespace

void AppState::startRequest(ClientName name, std::string body,
                            std::function<void(ServiceReply)> done) {
    ServiceClient* const channel = client(name);
    if (channel == nullptr || channel->sending()) {
        ServiceReply refused;
        refused.failure.kind = ExchangeFailure::Kind::Aborted;
        done(std::move(refused));
        return;
    }
    channel->open("POST", settings_.endpoint.actionUrl());
    limitReplyTo(*channel, body);
    channel->startSend(std::move(body),
                       [channel, done = std::move(done)] { done(replyOf(*channel, true)); });
}

ServiceReply AppState::request(ClientName name, std::string_view body, ReplyKeeping keeping) {
    ServiceReply reply;
    if (ServiceClient* const channel = client(name)) {
        // A reply kept to itself (the project list may run to megabytes) is handed over by
        // the client rather than copied and kept there too.
        channel->open("POST", settings_.endpoint.actionUrl());
        limitReplyTo(*channel, body);
        channel->send(body);
        reply.text = keeping == ReplyKeeping::ToItself ? channel->takeResponseText()
                                                       : channel->responseText();
        reply.status = channel->statusCode();
        reply.completed = channel->completed();
        reply.failure = channel->failure();
    }
    if (keeping == ReplyKeeping::AsLastResponse) {
        lastResponse_ = reply.text;
    }
    return reply;
}

void AppState::releaseGlobals() {
    projectListClient_.reset();
    actionClient_.reset();
    boardClient_.reset();
    lastResponse_.clear();
    login_ = {};
    currentNumber_.clear();
    announcedNumber.clear();
    announcedSms.clear();
    keptLogin.forget();
}

}  // namespace vorpa
