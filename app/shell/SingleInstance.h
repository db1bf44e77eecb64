#pragma once

// One client per session-bus name (app/startup: the app id with a digest of the service
// address and settings file). The first start takes the name and answers the interface
// org.vorpa.sms.Shell at /org/vorpa/sms/Shell; a later start asks it to show a window and
// ends. Without a session bus, or when the running client does not answer, a start runs on
// its own.
//
// A further window joins with its ShellRequest (app/shell/ShellRequest.h), a slot below named
// as shellMethodName() names it, and its entry in DesktopShell.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "app/shell/ShellRequest.h"

namespace vorpa {

inline constexpr const char* kShellInterface = "org.vorpa.sms.Shell";
inline constexpr const char* kShellObjectPath = "/org/vorpa/sms/Shell";

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vorpa.sms.Shell")

  public:
    enum class Role {
        First,       // this start holds the name and answers requests
        HandedOver,  // the running client took the request: this start ends
        Alone,       // no bus, or nobody answered: this start runs on its own
    };

    explicit SingleInstance(QString busName,
                            const QDBusConnection& bus = QDBusConnection::sessionBus(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the name, or hands `request` to the client that holds it (waiting at most
    // kHandOverTimeoutMs for its answer).
    Role start(ShellRequest request);

    // Receives the requests of later starts. Requests that came before it was set are handed
    // to it now, in order.
    void setHandler(std::function<void(ShellRequest)> handler);

    static constexpr int kHandOverTimeoutMs = 10000;

  public Q_SLOTS:
    // The interface; a later start calls these.
    Q_SCRIPTABLE void ShowMain();
    Q_SCRIPTABLE void ShowHistory();
    Q_SCRIPTABLE void ShowBoard();
    Q_SCRIPTABLE void ShowStats();

  private:
    void receive(ShellRequest request);
    bool handOver(ShellRequest request);

    QString busName_;
    QDBusConnection bus_;
    bool objectRegistered_ = false;
    bool nameHeld_ = false;
    std::function<void(ShellRequest)> handler_;
    std::vector<ShellRequest> waiting_;
};

}  // namespace vorpa
