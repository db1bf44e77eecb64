#pragma once

// What vorpa-cli keeps between two runs: the login state, the session cookie, the number
// rented last and the numbers of the session still held, in a file readable by the user alone
// ($XDG_STATE_HOME/vorpa-sms/cli-session, by default ~/.local/state/vorpa-sms/cli-session).
//
// The file is lines of "key=value"; bytes outside printable ASCII and "%" are written as %XX,
// so GBK texts and the tab-separated cookie lines come back byte for byte.
//
// Another local user must neither read the token nor put a login of their own in its place: the
// folder must be the user's and not writable by others, the file the user's, a regular file and
// closed to others (util/PrivateFile.h). Anything else is refused, never read or written.

#include <optional>
#include <string>
#include <vector>

#include "protocol/LoginState.h"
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
    // The problem is the file's own (damaged, not a regular file, another user's, open to
    // others), which a new login replaces; otherwise it is the folder's, which no login mends.
    bool fileProblem = false;
};

// Why the folder of the session file may not be used ("the session folder P belongs to another
// user (uid 65534)"); empty when it may, or does not exist yet.
std::string sessionFolderProblem(const std::string& path);

// Reads the file; a file without a service address is damaged (its token could be sent
// anywhere).
LoadedSession loadSession(const std::string& path);

// Writes the whole file anew, atomically (util/AtomicFile.h), mode 0600; the folders it needs
// are made with mode 0700. The empty text on success, else why not.
std::string saveSession(const std::string& path, const Session& session);

// Removes the file; the empty text when it is gone (or was never there), else why not.
std::string removeSession(const std::string& path);

}  // namespace vorpa::cli
