#pragma once

// Desktop notices through the freedesktop notification service (org.freedesktop.Notifications
// on the session bus). Every call is asynchronous, so a slow or missing service never holds up
// the window; without a session bus or a service, notices are dropped without a word. Whether
// the service reads markup is asked at start and again whenever another program takes the
// service's name.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace vorpa {

class DesktopNotifier : public QObject {
    Q_OBJECT

  public:
    // `activate` runs when the user clicks a notice (its default action).
    explicit DesktopNotifier(std::function<void()> activate, QObject* parent = nullptr,
                             const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Shows "验证码已到" with the code first (when there is one) and the SMS after it, shortened
    // to what a notice shows well; with a code, the action "复制验证码" copies it to the
    // clipboard.
    void notifySms(const QString& code, const QString& sms);

    // The notice's body for `code` and `sms`, as plain text (before any markup escaping).
    static QString bodyText(const QString& code, const QString& sms);

  private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

  private:
    void onOwnerChanged(const QString& newOwner);
    void askCapabilities();
    void rememberNotice(QDBusPendingCallWatcher* watcher, const QString& code);

    QDBusConnection bus_;
    std::function<void()> activate_;
    QDBusServiceWatcher* ownerWatcher_ = nullptr;
    // Counts the changes of the service name's owner: an answer to a call made before the last
    // change came from a service that is gone, and counts for nothing.
    quint64 ownerChanges_ = 0;
    // The unique bus name of the current owner once it has said it reads the body as plain text;
    // empty until then, and whenever the owner changes: the body is escaped as markup (shown as
    // text either way), never sent raw to a service that may read markup. A raw body goes to
    // that unique name alone.
    QString plainTextOwner_;
    // The notices still open, by the service's id, and the code each one offers to copy.
    std::map<uint, QString> codes_;
};

}  // namespace vorpa
