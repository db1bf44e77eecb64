#include "tests/notice/PrivateBus.h"

#include <QFile>

namespace vorpa::testing {
namespace {

// A session bus that everyone on this machine's user may use, listening in the test's folder.
QByteArray configuration(const QString& folder) {
    return QByteArrayLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir=") +
           folder.toUtf8() +
           QByteArrayLiteral(
               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n");
}

// Reading the address: the daemon prints it at once; bounded, so a broken daemon fails the
// test instead of hanging it.
constexpr int kStartTimeoutMs = 10000;

}  // namespace

PrivateBus::PrivateBus() {
    if (!folder_.isValid()) {
        return;
    }
    const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(configuration(folder_.path())) < 0) {
        return;
    }
    config.close();
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(kStartTimeoutMs)) {
        return;
    }
    QByteArray line;
    while (!line.contains('\n') && daemon_.waitForReadyRead(kStartTimeoutMs)) {
        line += daemon_.readAllStandardOutput();
    }
    address_ = QString::fromUtf8(line).trimmed();
}

PrivateBus::~PrivateBus() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(kStartTimeoutMs)) {
            daemon_.kill();
            daemon_.waitForFinished(kStartTimeoutMs);
        }
    }
}

}  // namespace vorpa::testing
