#pragma once

// A D-Bus session bus of the test's own: a dbus-daemon started with a minimal configuration
// (no service activation, so no real program joins in) on a fresh socket. Stops when
// destroyed.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vorpa::testing {

class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The address clients connect to; empty when the daemon did not start.
    const QString& address() const { return address_; }

  private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

}  // namespace vorpa::testing
