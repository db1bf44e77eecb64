#include "cli/SessionFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace vorpa::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileName = "cli-session";
constexpr std::string_view kFormatLine = "vorpa-cli-session=1";
// Far more than a session holds; a larger file is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

std::string escape(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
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

std::string systemError(std::string_view what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Writes all of `text` to `fd`; false on an error.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string sessionFilePath(const EnvironmentLookup& environment) {
    return xdgAppFile(XdgBase::State, kFileName, environment);
}

LoadedSession loadSession(const std::string& path) {
    LoadedSession loaded;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ENOENT) {
            loaded.problem = systemError("cannot read", path);
        }
        return loaded;
    }
    std::string content;
    char buffer[4096];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            loaded.problem = systemError("cannot read", path);
            close(fd);
            return loaded;
        }
        if (n == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > kMaxFileBytes) {
            close(fd);
            loaded.problem = path + " is too large to be a session file";
            return loaded;
        }
    }
    close(fd);

    Session session;
    bool formatSeen = false;
    std::string_view rest = content;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto eq = line.find('=');
        const std::string_view key = line.substr(0, eq);
        const auto value =
            eq == std::string_view::npos ? std::nullopt : unescape(line.substr(eq + 1));
        if (!value) {
            loaded.problem = path + " is damaged (line \"" + escape(key) + "\")";
            return loaded;
        }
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
    loaded.session = std::move(session);
    return loaded;
}

std::string saveSession(const std::string& path, const Session& session) {
    if (!makeSettingsFolder(path)) {
        return systemError("cannot make the folder of", path);
    }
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

    // mkstemp makes the file with mode 0600 in the same folder, so the rename is atomic and
    // no other user can read the token at any moment.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return systemError("cannot write", path);
    }
    const bool written = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    const int savedErrno = errno;
    if (close(fd) != 0 || !written) {
        errno = written ? errno : savedErrno;
        unlink(temporary.c_str());
        return systemError("cannot write", path);
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string problem = systemError("cannot write", path);
        unlink(temporary.c_str());
        return problem;
    }
    // The rename itself reaches the disk with the folder's entry.
    const std::string folder = fs::path(path).parent_path().string();
    if (const int dir =
            open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return {};
}

std::string removeSession(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        return systemError("cannot remove", path);
    }
    return {};
}

}  // namespace vorpa::cli
