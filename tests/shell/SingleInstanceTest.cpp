// One client per service address and settings file, on a session bus of the test's own: the
// first start takes the name; vorpa-sms started again (the real program) hands its request to
// it and ends with status 0; with no bus, or a holder that does not answer, a start runs alone.

#include "tests/shell/SingleInstanceTest.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "app/mainwindow/QtMainWindow.h"
#include "app/shell/DesktopShell.h"
#include "app/shell/SingleInstance.h"
#include "app/startup/StartOptions.h"
#include "tests/notice/PrivateBus.h"
#include "tests/support/IdleBoard.h"

using namespace vorpa;
using Role = SingleInstance::Role;

namespace {

constexpr int kProgramTimeoutMs = 20000;

struct Bus {
    testing::PrivateBus daemon;
    std::vector<QString> connections;

    // A connection of its own, as another process would have.
    QDBusConnection connect() {
        const QString name = QStringLiteral("test-%1").arg(connections.size());
        connections.push_back(name);
        return QDBusConnection::connectToBus(daemon.address(), name);
    }

    ~Bus() {
        for (const QString& name : connections) {
            QDBusConnection::disconnectFromBus(name);
        }
    }
};

std::unique_ptr<Bus> bus;

// vorpa-sms as a user would start it, on the test's bus and with folders of its own.
struct Program {
    QTemporaryDir home;
    QString serviceUrl = QStringLiteral("http://127.0.0.1:9");
    QString settings = home.filePath(QStringLiteral("pz.ini"));
    QProcess process;

    QString busName() const {
        return QString::fromStdString(
            instanceBusName(serviceUrl.toStdString(), settings.toStdString()));
    }

    void start(const QStringList& extra) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->daemon.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            environment.insert(QString::fromLatin1(name), home.path());
        }
        environment.remove(QStringLiteral("VORPA_SERVICE_URL"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(VORPA_SMS_PATH),
                      QStringList{QStringLiteral("--service-url"), serviceUrl,
                                  QStringLiteral("--settings"), settings} +
                          extra);
    }

    // Waits for the end while this thread's event loop runs (the first client may be this
    // process, and must answer meanwhile).
    bool ended() {
        if (process.state() == QProcess::NotRunning) {
            return true;
        }
        QSignalSpy finished(&process, &QProcess::finished);
        return finished.wait(kProgramTimeoutMs);
    }

    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

}  // namespace

void SingleInstanceTest::initTestCase() {
    bus = std::make_unique<Bus>();
    QVERIFY2(!bus->daemon.address().isEmpty(), "dbus-daemon did not start");
}

void SingleInstanceTest::firstStartTakesTheName() {
    QDBusConnection connection = bus->connect();
    QVERIFY(connection.isConnected());
    const QString name = QStringLiteral("org.vorpa.sms.itest0000000001");
    SingleInstance first(name, connection);
    QCOMPARE(first.start(ShellRequest::ShowMain), Role::First);
    QVERIFY(connection.interface()->isServiceRegistered(name));
    QCOMPARE(connection.interface()->serviceOwner(name).value(), connection.baseService());
}

void SingleInstanceTest::laterStartsHandOverAndEnd_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("request");
    QTest::newRow("vorpa-sms") << QStringList() << int(ShellRequest::ShowMain);
    QTest::newRow("vorpa-sms --history")
        << QStringList{QStringLiteral("--history")} << int(ShellRequest::ShowHistory);
    QTest::newRow("vorpa-sms --board")
        << QStringList{QStringLiteral("--board")} << int(ShellRequest::ShowBoard);
    QTest::newRow("vorpa-sms --stats")
        << QStringList{QStringLiteral("--stats")} << int(ShellRequest::ShowStats);
}

// This process is the running client (with its shell); the real program started again asks
// it for a window and ends.
void SingleInstanceTest::laterStartsHandOverAndEnd() {
    QFETCH(QStringList, arguments);
    QFETCH(int, request);
    Program second;
    SingleInstance first(second.busName(), bus->connect());
    QCOMPARE(first.start(ShellRequest::ShowMain), Role::First);
    QtMainWindow main;
    vorpa::testing::IdleBoard board;  // outlives the shell and its board window
    DesktopShell shell(main,
                       {second.home.filePath(QStringLiteral("history.db")).toStdString(), {}});
    shell.setBoardMaker([&] { return std::make_unique<BoardWindow>(board, main.projectModel()); });
    std::vector<ShellRequest> received;
    first.setHandler([&](ShellRequest r) {
        received.push_back(r);
        shell.show(r);
    });

    second.start(arguments);
    QVERIFY(second.ended());
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 0);
    QCOMPARE(received, std::vector<ShellRequest>{static_cast<ShellRequest>(request)});
    if (request == int(ShellRequest::ShowHistory)) {
        QVERIFY(shell.historyWindow() != nullptr && shell.historyWindow()->isVisible());
    } else if (request == int(ShellRequest::ShowStats)) {
        QVERIFY(shell.statsWindow() != nullptr && shell.statsWindow()->isVisible());
        QVERIFY(shell.historyWindow() == nullptr);
    } else if (request == int(ShellRequest::ShowBoard)) {
        QVERIFY(shell.boardWindow() != nullptr && shell.boardWindow()->isVisible());
        QVERIFY(shell.historyWindow() == nullptr);
    } else {
        QVERIFY(main.isVisible());
        QVERIFY(shell.historyWindow() == nullptr);
        QVERIFY(shell.boardWindow() == nullptr);
    }
}

void SingleInstanceTest::requestsBeforeTheHandlerWait() {
    Program second;
    SingleInstance first(second.busName(), bus->connect());
    QCOMPARE(first.start(ShellRequest::ShowMain), Role::First);
    second.start({QStringLiteral("--history")});
    QVERIFY(second.ended());
    QCOMPARE(second.process.exitCode(), 0);
    std::vector<ShellRequest> received;
    first.setHandler([&](ShellRequest r) { received.push_back(r); });
    QCOMPARE(received, std::vector<ShellRequest>{ShellRequest::ShowHistory});
}

void SingleInstanceTest::withoutABusEachRunsAlone() {
    const QString connectionName = QStringLiteral("no-bus");
    QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/vorpa-no-bus"), connectionName);
    QVERIFY(!nowhere.isConnected());
    SingleInstance alone(QStringLiteral("org.vorpa.sms.itest0000000002"), nowhere);
    QCOMPARE(alone.start(ShellRequest::ShowHistory), Role::Alone);
    QDBusConnection::disconnectFromBus(connectionName);
}

// Someone holds the name but answers nothing there: this start does not give up on the user.
void SingleInstanceTest::aHolderThatDoesNotAnswerIsLeftAlone() {
    const QString name = QStringLiteral("org.vorpa.sms.itest0000000003");
    QDBusConnection holder = bus->connect();
    QVERIFY(holder.registerService(name));
    SingleInstance later(name, bus->connect());
    QCOMPARE(later.start(ShellRequest::ShowMain), Role::Alone);
}

void SingleInstanceTest::theNameIsFreeAgainOnceTheFirstEnds() {
    const QString name = QStringLiteral("org.vorpa.sms.itest0000000004");
    QDBusConnection connection = bus->connect();
    {
        SingleInstance first(name, connection);
        QCOMPARE(first.start(ShellRequest::ShowMain), Role::First);
    }
    QVERIFY(!connection.interface()->isServiceRegistered(name));
    SingleInstance next(name, bus->connect());
    QCOMPARE(next.start(ShellRequest::ShowMain), Role::First);
}

// The program itself takes the name at start and answers a second start of itself.
void SingleInstanceTest::theRealClientHoldsTheNameAndAnswers() {
    Program first;
    first.start({});
    QDBusConnection watcher = bus->connect();
    QTRY_VERIFY_WITH_TIMEOUT(watcher.interface()->isServiceRegistered(first.busName()),
                             kProgramTimeoutMs);
    Program second;
    second.settings = first.settings;
    second.start({QStringLiteral("--history")});
    QVERIFY(second.ended());
    QCOMPARE(second.process.exitCode(), 0);
    QCOMPARE(first.process.state(), QProcess::Running);
    // Another settings file: a client of its own, beside the first.
    Program beside;
    QVERIFY(beside.busName() != first.busName());
    beside.start({});
    QTRY_VERIFY_WITH_TIMEOUT(watcher.interface()->isServiceRegistered(beside.busName()),
                             kProgramTimeoutMs);
    QCOMPARE(first.process.state(), QProcess::Running);
}

QTEST_MAIN(SingleInstanceTest)
