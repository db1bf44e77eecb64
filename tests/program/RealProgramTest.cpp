// The program as built, from outside: vorpa-sms on an X server of the test's own (Xvfb) against
// vorpa-sim in this process, typed into and clicked with xdotool as a user would. It logs in,
// rents a number in the main window or on the number board and polls until the SMS arrives;
// [提醒] 命令 names a script of the test's own that writes down the environment it was started
// with.

#include "tests/program/RealProgramTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow/WindowLayout.h"
#include "sim/SimServer.h"
#include "util/Encoding.h"

using namespace vorpa;

namespace {

constexpr int kToolTimeoutMs = 30000;

constexpr char kAccount[] = "hooker";
constexpr char kPassword[] = "hook-Pass-word";
constexpr int kProjectId = 4242;
constexpr char kProjectTitle[] = "HookProject";
constexpr char kNumber[] = "13912345678";
// What a sender writes: shell and markup characters, quotes, Chinese; no digit but the code's.
constexpr char kSmsTemplate[] = "【钩子】验证码{code}；$HOME `id` \"引号\" 'q' <b>&amp;</b> 结束";
// A variable of the program's own environment, which no hook may see.
constexpr char kParentSecretName[] = "VORPA_TEST_PARENT_SECRET";
constexpr char kParentSecretValue[] = "parent-secret-value";

// vorpa-sim with one account, one project and one number, whose SMS arrives at once.
class Service {
  public:
    Service() {
        sim::SimOptions options;
        options.smsDelay = std::chrono::milliseconds(0);
        options.log = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
        sim::SimData data;
        data.accounts = {{kAccount, kPassword, 100'00, ""}};
        data.projects = {{kProjectId, 50, kProjectTitle, "每条0.50元", kSmsTemplate}};
        data.numbers = {kNumber};
        server_ = std::make_unique<sim::SimServer>(std::move(options), std::move(data));
        server_->start();
    }

    QString baseUrl() const { return QString::fromStdString(server_->baseUrl()); }

    // Whether a request was answered with a log line that starts with `start`.
    bool logged(const std::string& start) {
        std::lock_guard lock(mutex_);
        for (const std::string& line : lines_) {
            if (line.starts_with(start)) {
                return true;
            }
        }
        return false;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    // Last, so that it stops before the log it writes to goes.
    std::unique_ptr<sim::SimServer> server_;
};

// A child process that ends with the test, however the test ends.
struct Child {
    QProcess process;
    ~Child() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// Starts Xvfb on a free display; the display's name (":N"), empty when it did not start.
QString startX(QProcess& server) {
    server.setStandardErrorFile(QProcess::nullDevice());
    // It writes the display's number once it takes connections.
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1024x768x24")});
    if (!server.waitForStarted(kToolTimeoutMs)) {
        return {};
    }
    QByteArray out;
    while (!out.contains('\n') && server.waitForReadyRead(kToolTimeoutMs)) {
        out += server.readAllStandardOutput();
    }
    const QString number = QString::fromLatin1(out.trimmed());
    return number.isEmpty() ? QString() : QStringLiteral(":") + number;
}

// The centre of a main window control, in the window's own coordinates.
QPoint centreOf(ControlId id) {
    const layout::ControlLayout& entry = layout::control(id);
    QPoint corner(entry.left, entry.top);
    if (entry.container) {
        const layout::ControlLayout& box = layout::control(*entry.container);
        corner += QPoint(box.left, box.top);
    }
    return corner + QPoint(entry.width / 2, entry.height / 2);
}

// The user's hands on the test's X server: xdotool, which types and clicks through XTEST as a
// keyboard and a mouse would.
class Hands {
  public:
    explicit Hands(const QString& display) {
        environment_.insert(QStringLiteral("DISPLAY"), display);
    }

    // xdotool's output; none when it failed or took too long.
    std::optional<QString> xdotool(const QStringList& arguments) const {
        QProcess tool;
        tool.setProcessEnvironment(environment_);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(kToolTimeoutMs)) {
            tool.kill();
            tool.waitForFinished();
            return std::nullopt;
        }
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            return std::nullopt;
        }
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // The visible windows whose title matches `pattern`.
    QStringList windows(const QString& pattern) const {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), pattern})
            .value_or(QString())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Waits for a visible window whose title matches `pattern`; empty when none came.
    QString awaitWindow(const QString& pattern) const {
        const QStringList found =
            xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                     QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
                .value_or(QString())
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return found.isEmpty() ? QString() : found.front();
    }

    bool focus(const QString& window) const {
        return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window})
            .has_value();
    }

    bool click(const QString& window, ControlId id) const {
        const QPoint at = centreOf(id);
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                        QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                        QStringLiteral("1")})
            .has_value();
    }

    bool key(const QString& name) const {
        return xdotool({QStringLiteral("key"), name}).has_value();
    }

    // Types `text` (ASCII: the keyboard's own keys) where the focus is.
    bool type(const QString& text) const {
        return xdotool(
                   {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text})
            .has_value();
    }

    // Replaces an edit box's text with `text`, typed.
    bool typeInto(const QString& window, ControlId id, const QString& text) const {
        return click(window, id) && key(QStringLiteral("ctrl+a")) && type(text);
    }

  private:
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// /proc/PID/environ as written: NAME=value entries, each ended by a NUL.
std::map<QString, QString> readEnvironment(const QByteArray& bytes) {
    std::map<QString, QString> variables;
    for (const QByteArray& entry : bytes.split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0) {
            variables[QString::fromUtf8(entry.left(equals))] =
                QString::fromUtf8(entry.mid(equals + 1));
        }
    }
    return variables;
}

}  // namespace

void RealProgramTest::codeHookRunsForEachArrivingCode_data() {
    QTest::addColumn<bool>("onTheBoard");
    QTest::newRow("main window: 获取号码, 自动获取短信") << false;
    QTest::newRow("number board: Ctrl+B, the project, Ctrl+N") << true;
}

void RealProgramTest::codeHookRunsForEachArrivingCode() {
    QFETCH(bool, onTheBoard);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString home = root.filePath(QStringLiteral("home"));
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // The environment the hook was started with, exactly (a shell adds variables of its own to
    // what `env` would print), and whole once it is there.
    const QString seen = root.filePath(QStringLiteral("hook-environment"));
    const QString hook = root.filePath(QStringLiteral("hook"));
    QVERIFY(writeFile(hook, QStringLiteral("#!/bin/sh\ncat /proc/$$/environ > '%1.part' && mv "
                                           "'%1.part' '%1'\n")
                                .arg(seen)
                                .toUtf8()));
    QVERIFY(QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString settings = root.filePath(QStringLiteral("pz.ini"));
    QVERIFY(writeFile(settings, QByteArray::fromStdString(utf8ToLocal(
                                    "[提醒]\r\n命令=" + hook.toStdString() + "\r\n通知=0\r\n"))));

    Service service;
    Child x;
    const QString display = startX(x.process);
    QVERIFY2(!display.isEmpty(), "Xvfb did not start (scripts/deps.sh installs xvfb)");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("VORPA_SERVICE_URL"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        environment.insert(QString::fromLatin1(name), home);
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // No session bus: a client running elsewhere cannot take this start over.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/vorpa-no-bus"));
    environment.insert(QString::fromLatin1(kParentSecretName),
                       QString::fromLatin1(kParentSecretValue));
    Child program;
    program.process.setProcessEnvironment(environment);
    program.process.setProcessChannelMode(QProcess::ForwardedChannels);
    program.process.start(QStringLiteral(VORPA_SMS_PATH),
                          {QStringLiteral("--service-url"), service.baseUrl(),
                           QStringLiteral("--settings"), settings});

    const Hands hands(display);
    const QString window = hands.awaitWindow(QStringLiteral("Vorpa"));
    QVERIFY2(!window.isEmpty(),
             "the main window did not appear (scripts/deps.sh installs xdotool)");
    QVERIFY(hands.focus(window));
    QVERIFY(hands.typeInto(window, ControlId::编辑框_用户名, QString::fromLatin1(kAccount)));
    QVERIFY(hands.typeInto(window, ControlId::编辑框_密码, QString::fromLatin1(kPassword)));
    QVERIFY(hands.click(window, ControlId::按钮_登陆));
    // 登陆成功 comes in a message box; Return closes it.
    const QString box = hands.awaitWindow(QStringLiteral("信息"));
    QVERIFY(!box.isEmpty());
    QTRY_VERIFY(service.logged("loginIn uid=hooker -> accepted"));
    QVERIFY(hands.focus(box));
    QVERIFY(hands.key(QStringLiteral("Return")));
    QTRY_VERIFY(hands.windows(QStringLiteral("信息")).isEmpty());

    QVERIFY(hands.focus(window));
    if (onTheBoard) {
        // The board opens with its project chooser in focus; it polls what it rents by itself.
        QVERIFY(hands.key(QStringLiteral("ctrl+b")));
        const QString board = hands.awaitWindow(QStringLiteral("号码面板"));
        QVERIFY2(!board.isEmpty(), "the board did not open");
        QVERIFY(hands.focus(board));
        QVERIFY(hands.type(QString::fromLatin1(kProjectTitle)));
        QVERIFY(hands.key(QStringLiteral("Return")));
        QVERIFY(hands.key(QStringLiteral("ctrl+n")));
        QTRY_VERIFY_WITH_TIMEOUT(service.logged("getMobilenum uid=hooker -> 13912345678|4242|"),
                                 kToolTimeoutMs);
    } else {
        QVERIFY(hands.typeInto(window, ControlId::编辑框_项目ID, QString::number(kProjectId)));
        QVERIFY(hands.click(window, ControlId::按钮_获取号码));
        QTRY_VERIFY_WITH_TIMEOUT(service.logged("getMobilenum uid=hooker -> 13912345678|4242|"),
                                 kToolTimeoutMs);
        QVERIFY(hands.click(window, ControlId::按钮_获取短信));
    }
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(seen), kToolTimeoutMs);
    QVERIFY(service.logged("getVcodeAndReleaseMobile uid=hooker -> SMS delivered"));

    QFile file(seen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains(kPassword));
    QVERIFY(!bytes.contains(kParentSecretValue));
    const std::map<QString, QString> variables = readEnvironment(bytes);
    QStringList names;
    for (const auto& entry : variables) {
        names.append(entry.first);
    }
    // Nothing else: no token, nothing of the program's own environment.
    QCOMPARE(names, QString::fromLatin1("HOME LANG PATH VORPA_ACCOUNT VORPA_CODE VORPA_NUMBER "
                                        "VORPA_PROJECT_ID VORPA_SMS")
                        .split(QLatin1Char(' ')));
    QCOMPARE(variables.at(QStringLiteral("HOME")), home);
    QCOMPARE(variables.at(QStringLiteral("VORPA_NUMBER")), QString::fromLatin1(kNumber));
    QCOMPARE(variables.at(QStringLiteral("VORPA_ACCOUNT")), QString::fromLatin1(kAccount));
    QCOMPARE(variables.at(QStringLiteral("VORPA_PROJECT_ID")), QString::number(kProjectId));
    const QString code = variables.at(QStringLiteral("VORPA_CODE"));
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{4,6}$")).match(code).hasMatch(),
             qPrintable(code));
    // The SMS as the service sent it, its code the one handed over.
    QCOMPARE(variables.at(QStringLiteral("VORPA_SMS")),
             QString::fromUtf8(kSmsTemplate).replace(QStringLiteral("{code}"), code));
}

QTEST_MAIN(RealProgramTest)
