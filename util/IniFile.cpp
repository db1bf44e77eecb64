#include "util/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>

#include "util/IniText.h"
#include "util/Text.h"

namespace vorpa {
namespace {

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

enum class ReadResult { Read, Missing, Failed };

// Reads the whole regular file at `path` into `content`.
ReadResult readWholeFile(const std::string& path, std::string& content, mode_t* mode = nullptr) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return ReadResult::Failed;
    }
    if (mode != nullptr) {
        *mode = info.st_mode & 07777;
    }
    content.clear();
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return ReadResult::Failed;
        }
        if (n == 0) {
            return ReadResult::Read;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Creates a new file beside `target` for the replacement; the name is random so that two
// writers never share one. Returns the descriptor and sets `tempPath`.
int createTempBeside(const std::string& target, std::string& tempPath) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath = target + ".tmp" + std::to_string(random());
        const int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // umask
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Writes `content` to a new file and moves it over `target`.
bool replaceFile(const std::string& target, std::string_view content,
                 std::optional<mode_t> keepMode) {
    std::string tempPath;
    FileDescriptor fd(createTempBeside(target, tempPath));
    if (fd.get() < 0) {
        return false;
    }
    bool ok = writeAll(fd.get(), content);
    if (ok && keepMode) {
        ok = ::fchmod(fd.get(), *keepMode) == 0;
    }
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
    }
    return ok;
}

// A symbolic link is followed so that the file it names is the one replaced.
std::string resolveLink(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) {
        return path;
    }
    const auto target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target.string();
}

bool storableOnOneLine(std::string_view s) {
    return s.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

std::string readIniValue(const std::string& path, std::string_view section, std::string_view key) {
    std::string content;
    if (readWholeFile(path, content) != ReadResult::Read) {
        return {};
    }
    const auto value = ini::findValue(content, text::untilNul(section), text::untilNul(key));
    if (!value) {
        return {};
    }
    return std::string(text::untilNul(value->substr(0, kIniValueLimit)));
}

bool writeIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
    section = ini::trim(text::untilNul(section));
    key = ini::trim(text::untilNul(key));
    value = text::untilNul(value);
    const bool keyFits = !key.empty() && key.find('=') == std::string_view::npos &&
                         key.front() != '[' && key.front() != ';';
    if (path.empty() || !keyFits || !storableOnOneLine(section) || !storableOnOneLine(key) ||
        !storableOnOneLine(value)) {
        return false;
    }
    const std::string target = resolveLink(path);
    std::string content;
    mode_t mode = 0;
    std::optional<mode_t> keepMode;
    switch (readWholeFile(target, content, &mode)) {
        case ReadResult::Failed:
            return false;  // never replace a file whose lines could not be kept
        case ReadResult::Read:
            if (::access(target.c_str(), W_OK) != 0) {
                return false;  // a read-only file stays read-only
            }
            keepMode = mode;
            break;
        case ReadResult::Missing:
            break;
    }
    return replaceFile(target, ini::withValue(content, section, key, value), keepMode);
}

int parseLeadingInt(std::string_view text) {
    std::size_t pos = text.find_first_not_of(" \t");
    if (pos == std::string_view::npos) {
        return 0;
    }
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulate towards the sign so that INT_MIN itself is reachable.
    constexpr long long kMax = std::numeric_limits<int>::max();
    constexpr long long kMin = std::numeric_limits<int>::min();
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const int digit = text[pos] - '0';
        value = negative ? value * 10 - digit : value * 10 + digit;
        if (value > kMax) {
            return static_cast<int>(kMax);
        }
        if (value < kMin) {
            return static_cast<int>(kMin);
        }
    }
    return static_cast<int>(value);
}

}  // namespace vorpa
