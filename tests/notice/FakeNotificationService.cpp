/*
 * Answers notification calls on a bus connection of its own and keeps what arrived for a test to
 * read. The object is exported for the whole lifetime, while the service name comes and goes, so
 * calls to the unique name still arrive after the name is given up.
 */
#include "tests/notice/FakeNotificationService.h"

#include <QVariant>
#include <atomic>
#include <utility>

namespace vorpa::testing {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// connectToBus hands back the existing connection when a name is reused, so fakes alive together
// need different ones: fake-notifications-1, then -2.
QString uniqueConnectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("fake-notifications-%1").arg(++count);
}

}  // namespace

FakeNotificationService::FakeNotificationService(const QString& busAddress)
    : connectionName_(uniqueConnectionName()),
      bus_(QDBusConnection::connectToBus(busAddress, connectionName_)) {
    // Exporting the signals is what sends each Q_EMIT out on the bus.
    bus_.registerObject(kPath, this,
                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
}

FakeNotificationService::~FakeNotificationService() {
    bus_.unregisterObject(kPath);
    unregisterService();
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool FakeNotificationService::registerService() {
    return bus_.isConnected() && bus_.registerService(kService);
}

void FakeNotificationService::unregisterService() {
    if (bus_.isConnected()) {
        bus_.unregisterService(kService);
    }
}

QStringList FakeNotificationService::GetCapabilities() {
    ++capabilityQuestions;
    if (holdCapabilities) {
        // Qt now ignores the value returned below and sends no reply; the stored message is needed
        // to answer later.
        setDelayedReply(true);
        heldQuestions_.append(message());
        return {};
    }
    return capabilities;
}

void FakeNotificationService::answerCapabilities() {
    // The reply carries capabilities as they are now, not as they were when asked.
    for (const QDBusMessage& question : std::as_const(heldQuestions_)) {
        bus_.send(question.createReply(QVariant(capabilities)));
    }
    heldQuestions_.clear();
}

uint FakeNotificationService::Notify(const QString& appName, uint replacesId,
                                     const QString& appIcon, const QString& summary,
                                     const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, int expireTimeout) {
    // Ids start at 1. A call with replacesId set is also appended under a new id.
    notices.append(
        {++lastId_, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    return lastId_;
}

QString FakeNotificationService::GetServerInformation(QString& vendor, QString& version,
                                                      QString& specVersion) {
    // Qt sends the return value first, then these reference parameters, as one reply of four
    // strings.
    vendor = QStringLiteral("vorpa tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

}  // namespace vorpa::testing
