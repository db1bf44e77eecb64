#pragma once

// What vorpa-cli keeps between two runs: the login state, the session cookie, the number
// rented last and the numbers of the session still held, in a file readable by the user alone
// ($XDG_STATE_HOME/vorpa-sms/cli-session, by default ~/.local/state/vorpa-sms/cli-session).
//
// The file is lines of "key=value"; bytes outside printable ASCII and "%" are written as %XX,
// so GBK texts and the tab-separated cookie lines come back byte for byte.

#include <optional>
#include <string>
#include <vector>

#include "state/LoginState.h"
#include "util/SettingsLocation.h"

namespace vorpa::cli {

struct Session {
    // The base URL the login was made against: its token is never sent anywhere else.
    std::string service;
    LoginState login;    // GBK
    std::string number;  // GBK; the number rented last
    // GBK; every number rented since the login and not known to be released, oldest first
    // (what wait --all polls and release --all-mine releases).
    std::vector<std::string> numbers;
    std::vector<std::string> cookies;  // Netscape cookie-file lines (service/CookieStore.h)
};

// Where the file lives; empty when neither XDG_STATE_HOME nor a home folder is known.
std::string sessionFilePath(const EnvironmentLookup& environment);

struct LoadedSession {
    std::optional<Session> session;  // empty: no file, or `problem` says why it was not read
    std::string problem;
};

LoadedSession loadSession(const std::string& path);

// Writes the whole file anew, atomically (a new file renamed over the old one), mode 0600;
// the folders it needs are made with mode 0700. The empty text on success, else why not.
std::string saveSession(const std::string& path, const Session& session);

// Removes the file; the empty text when it is gone (or was never there), else why not.
std::string removeSession(const std::string& path);

}  // namespace vorpa::cli
