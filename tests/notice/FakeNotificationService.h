#pragma once

// A stand-in for the desktop's notification service, for tests: it owns
// org.freedesktop.Notifications on a bus given by address, records every Notify call, and can
// send the service's signals as a real one would.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vorpa::testing {

class FakeNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Notice {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    // Connects to the bus at `busAddress` under a connection of its own.
    explicit FakeNotificationService(const QString& busAddress);
    ~FakeNotificationService() override;

    // Takes or gives up the service's name; false when that failed.
    bool registerService();
    void unregisterService();

    // The user picked an action of a notice, or the notice went away.
    void invokeAction(uint id, const QString& actionKey) { Q_EMIT ActionInvoked(id, actionKey); }

    // The unique name of its connection to the bus.
    QString uniqueName() const { return bus_.baseService(); }

    // Answers the GetCapabilities calls held so far (see holdCapabilities).
    void answerCapabilities();

    QList<Notice> notices;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"),
                             QStringLiteral("body-markup")};
    // GetCapabilities calls are held unanswered until answerCapabilities().
    bool holdCapabilities = false;
    // How many GetCapabilities calls came.
    int capabilityQuestions = 0;

  public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id) { Q_EMIT NotificationClosed(id, 3); }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

  Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

  private:
    QString connectionName_;
    QDBusConnection bus_;
    uint lastId_ = 0;
    QList<QDBusMessage> heldQuestions_;
};

}  // namespace vorpa::testing
