#include "app/widgets/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>
#include <utility>

#include "app/widgets/Clipboard.h"

namespace vorpa {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

const QString kCopyAction = QStringLiteral("copy-code");
const QString kDefaultAction = QStringLiteral("default");

// A notice shows a few lines; the SMS is cut to this many characters.
constexpr qsizetype kLongestSms = 120;
// Replies of a live service come at once; a hung one must not keep calls pending for long.
constexpr int kCallTimeoutMs = 10000;
// Notices the user has not closed yet, kept so that their copy action still works.
constexpr std::size_t kRememberedNotices = 16;

// Line breaks and runs of blanks become one space; the text is cut at kLongestSms characters,
// never inside a character, with "…" for what was cut.
QString shortened(const QString& sms) {
    QString text = sms.simplified();
    if (text.size() <= kLongestSms) {
        return text;
    }
    qsizetype cut = kLongestSms;
    if (text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut).trimmed() + QChar(0x2026);
}

// The name the desktop knows the program by: its desktop entry, else the executable's name.
QString applicationId() {
    const QString entry = QGuiApplication::desktopFileName();
    return entry.isEmpty() ? QCoreApplication::applicationName() : entry;
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::function<void()> activate, QObject* parent,
                                 const QDBusConnection& bus)
    : QObject(parent), bus_(bus), activate_(std::move(activate)) {
    if (!bus_.isConnected()) {
        return;
    }
    // Signals are taken only from the current owner of the service's name.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
    ownerWatcher_ =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(ownerWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                onOwnerChanged(newOwner);
            });
    askCapabilities();
}

void DesktopNotifier::onOwnerChanged(const QString& newOwner) {
    ++ownerChanges_;
    // Another service: nothing known of it until it answers, and its notices are not ours.
    plainTextOwner_.clear();
    codes_.clear();
    if (!newOwner.isEmpty()) {
        askCapabilities();
    }
}

void DesktopNotifier::askCapabilities() {
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                             QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, asked = ownerChanges_](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<QStringList> reply = *finished;
                if (asked == ownerChanges_ && reply.isValid() &&
                    !reply.value().contains(QStringLiteral("body-markup"))) {
                    plainTextOwner_ = reply.reply().service();
                }
                finished->deleteLater();
            });
}

QString DesktopNotifier::bodyText(const QString& code, const QString& sms) {
    const QString text = shortened(sms);
    if (code.isEmpty()) {
        return text;
    }
    return QString::fromUtf8("验证码：") + code + QLatin1Char('\n') + text;
}

void DesktopNotifier::notifySms(const QString& code, const QString& sms) {
    if (!bus_.isConnected()) {
        return;
    }
    QString body = bodyText(code, sms);
    const bool plainText = !plainTextOwner_.isEmpty();
    if (!plainText) {
        body = body.toHtmlEscaped();
    }
    QStringList actions{kDefaultAction, QString::fromUtf8("显示窗口")};
    if (!code.isEmpty()) {
        actions << kCopyAction << QString::fromUtf8("复制验证码");
    }
    const QString id = applicationId();
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), id);

    QDBusMessage call = QDBusMessage::createMethodCall(plainText ? plainTextOwner_ : kService,
                                                       kPath, kInterface, QStringLiteral("Notify"));
    call << QGuiApplication::applicationDisplayName() << uint(0) << id
         << QString::fromUtf8("验证码已到") << body << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, code, sent = ownerChanges_](QDBusPendingCallWatcher* finished) {
                if (sent == ownerChanges_) {
                    rememberNotice(finished, code);
                }
                finished->deleteLater();
            });
}

void DesktopNotifier::rememberNotice(QDBusPendingCallWatcher* watcher, const QString& code) {
    const QDBusPendingReply<uint> reply = *watcher;
    if (!reply.isValid()) {
        return;  // no service, or it refused: the notice is simply not shown
    }
    codes_[reply.value()] = code;
    // Servers that never report closed notices must not make the table grow without end.
    while (codes_.size() > kRememberedNotices) {
        codes_.erase(codes_.begin());
    }
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey) {
    const auto notice = codes_.find(id);
    if (notice == codes_.end()) {
        return;  // another program's notice
    }
    if (actionKey == kCopyAction && !notice->second.isEmpty()) {
        // A notice has nowhere to say that the copy failed.
        putOnClipboard(notice->second);
    } else if (actionKey == kDefaultAction && activate_) {
        activate_();
    }
}

void DesktopNotifier::onNotificationClosed(uint id, uint /*reason*/) {
    codes_.erase(id);
}

}  // namespace vorpa
