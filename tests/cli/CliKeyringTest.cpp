// login --remember keeps the password in the desktop's keyring, never in a file, and a later
// command whose login has lapsed logs in again from it; logout --forget-password removes it.
// Without a keyring the login says so and nothing is remembered. Against a scripted service
// whose tokens lapse. The keyring is a gnome-keyring-daemon of the test's own, in a D-Bus
// session of its own (dbus-run-session), unlocked with a test password.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/LapsingService.h"

using namespace vorpa::testing;

namespace {

const std::string kPassword = LapsingService::kPassword;

// Whether any file under `root` holds `secret`, as it is or in GBK (the same bytes here).
bool anyFileHolds(const fs::path& root, const std::string& secret) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && contains(readFile(entry.path()), secret)) {
            return true;
        }
    }
    return false;
}

Environment withoutKeyring(const Scratch& scratch, const LapsingService& service) {
    Environment env = scratch.environment(service.service.baseUrl());
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (scratch.root() / "no-bus").string();
    return env;
}

TEST(CliKeyring, WithoutAKeyringTheLoginSaysSoAndRemembersNothing) {
    Scratch scratch;
    LapsingService service;
    const Environment env = withoutKeyring(scratch, service);
    CliResult login =
        runCli({"--lang", "en", "--json", "login", "vorpa", "--remember"}, env, kPassword + "\n");
    ASSERT_EQ(login.exitStatus, 0) << login.err;  // the login itself succeeded
    EXPECT_TRUE(contains(login.err, "no keyring (Secret Service) could keep the password"))
        << login.err;
    const auto object = parseJson(login.out);
    EXPECT_EQ(object["remembered"], false);
    EXPECT_FALSE(anyFileHolds(scratch.root(), kPassword));

    // A lapse later is not renewed: nothing was remembered.
    service.lapseTokens(1);
    ASSERT_EQ(runCli({"rent", "--project", "1001"}, env).exitStatus, 0);
    CliResult wait = runCli({"--lang", "en", "wait", "--code"}, env);
    EXPECT_EQ(wait.exitStatus, 1);
    EXPECT_TRUE(contains(wait.err, "not logged in")) << wait.err;
    EXPECT_EQ(service.count("loginIn"), 1u);
}

TEST(CliKeyring, ForgetPasswordWithoutAKeyringSaysSoAndLogsOut) {
    Scratch scratch;
    LapsingService service;
    const Environment env = withoutKeyring(scratch, service);
    ASSERT_EQ(runCli({"login", "vorpa"}, env, kPassword + "\n").exitStatus, 0);
    CliResult logout = runCli({"--lang", "en", "logout", "--forget-password"}, env);
    EXPECT_EQ(logout.exitStatus, 0);
    EXPECT_TRUE(contains(logout.err, "no password was removed")) << logout.err;
    EXPECT_FALSE(fs::exists(scratch.sessionFile()));
}

// The steps of a user's session in a D-Bus session with an unlocked keyring; each step's
// output, errors and exit status land in files "$OUT/NAME.out", ".err", ".rc". Exit 77: no
// Secret Service came up.
constexpr const char* kKeyringSession = R"(
printf '%s' "$KEYRING_UNLOCK" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
up=no
for i in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q 'boolean true'; then up=yes; break; fi
    sleep 0.1
done
[ "$up" = yes ] || exit 77
step() { name=$1; shift; "$@" >"$OUT/$name.out" 2>"$OUT/$name.err" </dev/null; echo $? >"$OUT/$name.rc"; }
printf '%s\n' "$PASSWORD" >"$OUT/password"
step_in() { name=$1; shift; "$@" >"$OUT/$name.out" 2>"$OUT/$name.err" <"$OUT/password"; echo $? >"$OUT/$name.rc"; }
step_in login "$CLI" --lang en --json login vorpa --remember
rm -f "$OUT/password"
step rent "$CLI" rent --project 1001
step wait "$CLI" --lang en wait --code
step balance "$CLI" balance
step logout "$CLI" --lang en logout --forget-password
printf '%s\n' "$PASSWORD" >"$OUT/password"
step_in login2 "$CLI" login vorpa
rm -f "$OUT/password"
step rent2 "$CLI" rent --project 1001
step wait2 "$CLI" --lang en wait --code
exit 0
)";

TEST(CliKeyring, RemembersRenewsFromTheKeyringAndForgets) {
    const fs::path runSession = "/usr/bin/dbus-run-session";
    if (!fs::exists(runSession) || !fs::exists("/usr/bin/gnome-keyring-daemon") ||
        !fs::exists("/usr/bin/dbus-send")) {
        GTEST_SKIP() << "dbus-run-session, dbus-send or gnome-keyring-daemon is not installed";
    }
    Scratch scratch;
    LapsingService service;
    service.pollsBeforeSms = 0;
    // The first login's token lapses at its first code request, and so does the third's (the
    // login after the password was forgotten).
    service.lapseLogins({1, 3});
    const fs::path out = scratch.root() / "out";
    const fs::path runtime = scratch.root() / "run";
    fs::create_directories(out);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    Environment env = scratch.environment(service.service.baseUrl());
    env["XDG_DATA_HOME"] = (scratch.root() / "data").string();
    env["XDG_CONFIG_HOME"] = (scratch.root() / "config").string();
    env["XDG_RUNTIME_DIR"] = runtime.string();
    env["PATH"] = "/usr/bin:/bin";
    env["OUT"] = out.string();
    env["CLI"] = VORPA_CLI_PATH;
    env["PASSWORD"] = kPassword;
    env["KEYRING_UNLOCK"] = "keyring-test-unlock";
    CliProcess session({"--", "/bin/sh", "-c", kKeyringSession}, env, {}, false,
                       runSession.string());
    const CliResult ran = session.finish(std::chrono::seconds(90));
    if (ran.exitStatus == 77) {
        GTEST_SKIP() << "gnome-keyring-daemon started no Secret Service in a private D-Bus "
                        "session: "
                     << ran.err;
    }
    ASSERT_EQ(ran.exitStatus, 0) << ran.err;
    const auto step = [&out](const std::string& name, const std::string& part) {
        return readFile(out / (name + part));
    };

    ASSERT_EQ(step("login", ".rc"), "0\n") << step("login", ".err");
    EXPECT_EQ(parseJson(step("login", ".out"))["remembered"], true) << step("login", ".err");
    // Never in a file: not in the session, nor in clear in the keyring's own files.
    EXPECT_FALSE(anyFileHolds(scratch.root() / "state", kPassword));
    EXPECT_FALSE(anyFileHolds(scratch.root() / "data", kPassword));

    ASSERT_EQ(step("rent", ".rc"), "0\n") << step("rent", ".err");
    const std::string number = step("rent", ".out").substr(0, 11);
    EXPECT_EQ(step("wait", ".rc"), "0\n") << step("wait", ".err");
    EXPECT_EQ(step("wait", ".out"), "8" + number.substr(7) + "\n");
    EXPECT_TRUE(
        contains(step("wait", ".err"), "logged in again with the password from the keyring"))
        << step("wait", ".err");
    // The renewed login was kept: the next command needed no other.
    EXPECT_EQ(step("balance", ".rc"), "0\n") << step("balance", ".err");

    EXPECT_EQ(step("logout", ".rc"), "0\n");
    EXPECT_TRUE(contains(step("logout", ".err"), "the password was removed from the keyring"))
        << step("logout", ".err");

    // Forgotten: the next lapse is not renewed.
    ASSERT_EQ(step("login2", ".rc"), "0\n") << step("login2", ".err");
    ASSERT_EQ(step("rent2", ".rc"), "0\n") << step("rent2", ".err");
    EXPECT_EQ(step("wait2", ".rc"), "1\n") << step("wait2", ".err");
    EXPECT_TRUE(contains(step("wait2", ".err"), "not logged in")) << step("wait2", ".err");
    EXPECT_EQ(service.count("loginIn"), 3u);
}

}  // namespace
