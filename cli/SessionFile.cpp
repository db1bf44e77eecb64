/*
 * Keeps the login between runs in a small private text file of key=value lines. saveSession writes
 * each value through escape and loadSession reads it back through unescape, so the two must stay
 * in step. Both reach the file through openSessionFolder, which checks the folder first. Functions
 * that can fail return a text, empty on success; loadSession puts its text in the result, where
 * neither a session nor a problem means that no login is saved.
 */
#include "cli/SessionFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "util/AtomicFile.h"
#include "util/ParentFolder.h"
#include "util/PrivateFile.h"

namespace vorpa::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileName = "cli-session";
// Compared as a whole line on loading, so changing it makes every file saved before unreadable.
constexpr std::string_view kFormatLine = "vorpa-cli-session=1";
// Far more than a session holds; a larger file is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Leaves only printable ASCII without spaces, so that no value can start a new line: "a b" becomes
// "a%20b", a line feed "%0A" and "%" itself "%25". '=' stays, as loading splits at the first one
// only.
std::string escape(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        // Where char is signed, a byte such as 0xC3 would be negative and give a wrong index into
        // kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || byte == '%') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// Gives 0 to 15, or -1 for anything else. Lower case is accepted too, though escape writes
// capitals.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::optional<std::string> unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Both digits must be there: "%4" is refused, while "%41" gives 4 * 16 + 1 = 65, the
        // letter A.
        if (i + 2 >= value.size()) {
            return std::nullopt;
        }
        const int high = hexValue(value[i + 1]);
        const int low = hexValue(value[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Reads errno, so it must be called right after the call that failed, before another can change
// it.
std::string systemError(std::string_view what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// `problem` is written only when there is one, so the caller's text must start empty. The result
// owns the descriptor, which has to stay open while the file is reached through it.
CheckedOpen openSessionFolder(const std::string& path, std::string& problem) {
    CheckedOpen folder = openCheckedFolder(parentFolder(path), kPrivateFolder);
    if (!folder.problem.empty()) {
        problem = "the session folder " + folder.problem;
    }
    return folder;
}

}  // namespace

std::string sessionFilePath(const EnvironmentLookup& environment) {
    return xdgAppFile(XdgBase::State, kFileName, environment);
}

// Opens the folder only for the check and lets it go again. runProgram asks before anything is
// sent, so that a bad folder is found before a login is made.
std::string sessionFolderProblem(const std::string& path) {
    std::string problem;
    openSessionFolder(path, problem);
    return problem;
}

LoadedSession loadSession(const std::string& path) {
    LoadedSession loaded;
    const CheckedOpen folder = openSessionFolder(path, loaded.problem);
    if (!folder.fd.valid()) {
        return loaded;
    }
    // From here a problem lies in the file, not its folder, and runProgram adds the advice to log
    // in again. It stays set on success, so it means something only beside a problem.
    loaded.fileProblem = true;
    const CheckedOpen file =
        openRegularFileAt(folder.fd.get(), fs::path(path).filename().string(), path, kPrivateFile);
    if (!file.problem.empty()) {
        loaded.problem = "the session file " + file.problem;
    }
    if (!file.fd.valid()) {
        return loaded;
    }
    std::string content;
    if (const std::error_code error = readToEnd(file.fd.get(), kMaxFileBytes, content)) {
        loaded.problem = error == std::errc::file_too_large
                             ? path + " is too large to be a session file"
                             : "cannot read " + path + ": " + error.message();
        return loaded;
    }

    Session session;
    bool formatSeen = false;
    std::string_view rest = content;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // A last line without a line feed must empty `rest` here: npos + 1 wraps to 0, and the
        // same line would be read forever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // A line without '=' has no value and counts as damaged. This holds for unknown keys too:
        // they are skipped only if they are well formed.
        const auto eq = line.find('=');
        const std::string_view key = line.substr(0, eq);
        const auto value =
            eq == std::string_view::npos ? std::nullopt : unescape(line.substr(eq + 1));
        if (!value) {
            // Names the key alone, since the value may be the token, and escapes it because a
            // damaged file can hold control characters.
            loaded.problem = path + " is damaged (line \"" + escape(key) + "\")";
            return loaded;
        }
        // A repeated service, uid, token or number keeps its last value, while rented and cookie
        // lines add up in file order. Another format number, such as "vorpa-cli-session=2",
        // matches no branch and is refused after the loop.
        if (line == kFormatLine) {
            formatSeen = true;
        } else if (key == "service") {
            session.service = *value;
        } else if (key == "uid") {
            session.login.userId = *value;
        } else if (key == "token") {
            session.login.token = *value;
        } else if (key == "number") {
            session.number = *value;
        } else if (key == "rented") {
            session.numbers.push_back(*value);
        } else if (key == "cookie") {
            session.cookies.push_back(*value);
        }
        // Keys of a later version are skipped.
    }
    if (!formatSeen) {
        loaded.problem = path + " is not a vorpa-cli session file";
        return loaded;
    }
    // The address is required because runProgram compares it with the service in use before the
    // token may be sent.
    if (session.service.empty()) {
        loaded.problem = path + " is damaged (it names no service address)";
        return loaded;
    }
    loaded.session = std::move(session);
    return loaded;
}

std::string saveSession(const std::string& path, const Session& session) {
    // The folder must exist before it can be opened and checked below.
    if (!makeSettingsFolder(path)) {
        return systemError("cannot make the folder of", path);
    }
    // loadSession skips this line for its '#'. Empty values are written as well: "number=" reads
    // back as no number.
    std::string text = "# vorpa-cli: login state and session cookie. Keep it private.\n";
    text += kFormatLine;
    text += '\n';
    text += "service=" + escape(session.service) + "\n";
    text += "uid=" + escape(session.login.userId) + "\n";
    text += "token=" + escape(session.login.token) + "\n";
    text += "number=" + escape(session.number) + "\n";
    for (const std::string& number : session.numbers) {
        text += "rented=" + escape(number) + "\n";
    }
    for (const std::string& cookie : session.cookies) {
        text += "cookie=" + escape(cookie) + "\n";
    }

    std::string problem;
    const CheckedOpen folder = openSessionFolder(path, problem);
    if (!folder.fd.valid()) {
        return problem.empty() ? systemError("cannot write", path) : problem;
    }
    // Made with mode 0600 from the start, so that no other user can read the token at any
    // moment; an old file open to others is replaced by a private one.
    if (const std::error_code error =
            replaceFileAt(folder.fd.get(), fs::path(path).filename().string(), text,
                          {.createMode = S_IRUSR | S_IWUSR, .keep = std::nullopt})) {
        return "cannot write " + path + ": " + error.message();
    }
    return {};
}

std::string removeSession(const std::string& path) {
    // A file that is already gone counts as removed, so logging out twice succeeds.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        return systemError("cannot remove", path);
    }
    return {};
}

}  // namespace vorpa::cli
