/*
 * Claims a D-Bus name for this client, or passes a window request to the client that already owns
 * it. start() settles the role; requests from later starts then come in through the exported
 * slots, which all lead to receive(). Until setHandler() supplies a handler, receive() keeps them
 * in waiting_, so a request that arrives before the windows can answer is not lost. The destructor
 * gives back whatever start() took.
 */
#include "app/shell/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <utility>

namespace vorpa {

const char* shellMethodName(ShellRequest request) {
    switch (request) {
        case ShellRequest::ShowMain:
            return "ShowMain";
        case ShellRequest::ShowHistory:
            return "ShowHistory";
        case ShellRequest::ShowBoard:
            return "ShowBoard";
        case ShellRequest::ShowStats:
            return "ShowStats";
    }
    return "ShowMain";
}

SingleInstance::SingleInstance(QString busName, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), busName_(std::move(busName)), bus_(bus) {}

SingleInstance::~SingleInstance() {
    // The reverse of start(): the name goes first, so whoever still finds it finds the object too.
    if (nameHeld_) {
        bus_.unregisterService(busName_);
    }
    if (objectRegistered_) {
        bus_.unregisterObject(QString::fromUtf8(kShellObjectPath));
    }
}

SingleInstance::Role SingleInstance::start(ShellRequest request) {
    if (!bus_.isConnected() || bus_.interface() == nullptr) {
        return Role::Alone;
    }
    // The object first: whoever finds the name finds the interface behind it.
    objectRegistered_ = bus_.registerObject(QString::fromUtf8(kShellObjectPath), this,
                                            QDBusConnection::ExportScriptableSlots);
    if (objectRegistered_) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            bus_.interface()->registerService(busName_, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            nameHeld_ = true;
            return Role::First;
        }
        // Another client owns the name, so this one stops offering the interface before it turns
        // to that client.
        bus_.unregisterObject(QString::fromUtf8(kShellObjectPath));
        objectRegistered_ = false;
    }
    return handOver(request) ? Role::HandedOver : Role::Alone;
}

bool SingleInstance::handOver(ShellRequest request) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        busName_, QString::fromUtf8(kShellObjectPath), QString::fromUtf8(kShellInterface),
        QString::fromUtf8(shellMethodName(request)));
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kHandOverTimeoutMs);
    // An error reply, which is also what a timeout yields, counts as not handed over, and start()
    // then answers Alone.
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::setHandler(std::function<void(ShellRequest)> handler) {
    handler_ = std::move(handler);
    std::vector<ShellRequest> waiting;
    // Emptied before the loop: an empty handler makes receive() put the requests back into
    // waiting_, which must not be the list being walked.
    waiting.swap(waiting_);
    for (const ShellRequest request : waiting) {
        receive(request);
    }
}

void SingleInstance::ShowMain() {
    receive(ShellRequest::ShowMain);
}

void SingleInstance::ShowStats() {
    receive(ShellRequest::ShowStats);
}

void SingleInstance::ShowHistory() {
    receive(ShellRequest::ShowHistory);
}

void SingleInstance::ShowBoard() {
    receive(ShellRequest::ShowBoard);
}

void SingleInstance::receive(ShellRequest request) {
    if (handler_) {
        handler_(request);
    } else {
        waiting_.push_back(request);
    }
}

}  // namespace vorpa
