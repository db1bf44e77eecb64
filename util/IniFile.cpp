#include "util/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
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

// What a file holds and who owns it, read in one go.
struct FileContent {
    std::string bytes;
    struct stat info {};
};

// Reads the whole regular file at `path`.
ReadResult readWholeFile(const std::string& path, FileContent& file) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    if (::fstat(fd.get(), &file.info) != 0 || !S_ISREG(file.info.st_mode)) {
        return ReadResult::Failed;
    }
    file.bytes.clear();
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
        file.bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// Writes all of `data` at `offset`.
bool writeAllAt(int fd, std::string_view data, off_t offset) {
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

off_t offsetOf(std::size_t size) {
    return static_cast<off_t>(size);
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

// Writes `content` to a new file beside `target` and moves it over `target`, so that a reader
// sees either the old or the new file, never half of one. With `old` given, the new file
// takes its owner, group and mode first; false (and nothing changed) when any step fails,
// including when this user may not give the file that owner or group.
bool replaceFile(const std::string& target, std::string_view content, const struct stat* old) {
    std::string tempPath;
    FileDescriptor fd(createTempBeside(target, tempPath));
    if (fd.get() < 0) {
        return false;
    }
    bool ok = writeAllAt(fd.get(), content, 0);
    if (ok && old != nullptr) {
        // The owner first: a change of owner may clear the set-id bits of the mode.
        struct stat fresh {};
        ok = ::fstat(fd.get(), &fresh) == 0;
        if (ok && (fresh.st_uid != old->st_uid || fresh.st_gid != old->st_gid)) {
            ok = ::fchown(fd.get(), old->st_uid, old->st_gid) == 0;
        }
        ok = ok && ::fchmod(fd.get(), old->st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
    }
    return ok;
}

// Rewrites the file at `target` from `oldContent` to `newContent` through the file itself, so
// that its inode, owner, group, mode and links stay. Only the bytes after the common start
// are written, the growth first: a lack of space then fails before any old byte has changed,
// and the file is cut back. A failure after that puts the old bytes back.
bool rewriteInPlace(const std::string& target, std::string_view oldContent,
                    std::string_view newContent) {
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return false;
    }
    const std::size_t common = static_cast<std::size_t>(
        std::mismatch(oldContent.begin(), oldContent.end(), newContent.begin(), newContent.end())
            .first -
        oldContent.begin());
    const std::size_t oldSize = oldContent.size();
    if (newContent.size() > oldSize &&
        !writeAllAt(fd.get(), newContent.substr(oldSize), offsetOf(oldSize))) {
        static_cast<void>(::ftruncate(fd.get(), offsetOf(oldSize)));
        return false;
    }
    const std::size_t overlap = std::min(oldSize, newContent.size());
    bool ok = common >= overlap ||
              writeAllAt(fd.get(), newContent.substr(common, overlap - common), offsetOf(common));
    ok = ok && ::ftruncate(fd.get(), offsetOf(newContent.size())) == 0;
    if (!ok) {
        static_cast<void>(writeAllAt(fd.get(), oldContent.substr(common), offsetOf(common)) &&
                          ::ftruncate(fd.get(), offsetOf(oldSize)) == 0);
        static_cast<void>(::fsync(fd.get()));
        return false;
    }
    return ::fsync(fd.get()) == 0;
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
    FileContent file;
    if (readWholeFile(path, file) != ReadResult::Read) {
        return {};
    }
    const auto value = ini::findValue(file.bytes, text::untilNul(section), text::untilNul(key));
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
    FileContent old;
    switch (readWholeFile(target, old)) {
        case ReadResult::Failed:
            return false;  // never replace a file whose lines could not be kept
        case ReadResult::Missing:
            return replaceFile(target, ini::withValue({}, section, key, value), nullptr);
        case ReadResult::Read:
            break;
    }
    if (::access(target.c_str(), W_OK) != 0) {
        return false;  // a read-only file stays read-only
    }
    const std::string content = ini::withValue(old.bytes, section, key, value);
    if (content == old.bytes) {
        return true;
    }
    // A file with further hard links is rewritten in place so that every name sees the change.
    // Otherwise the replacement is atomic wherever a file can be made beside it with the same
    // owner, group and mode; where it cannot (a folder that only lets the file be written, a
    // file of another owner), the file is rewritten in place.
    if (old.info.st_nlink == 1 && replaceFile(target, content, &old.info)) {
        return true;
    }
    return rewriteInPlace(target, old.bytes, content);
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
