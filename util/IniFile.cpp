#include "util/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <utility>

#include "util/AtomicFile.h"
#include "util/FileDescriptor.h"
#include "util/IniText.h"
#include "util/PrivateFile.h"
#include "util/Text.h"

namespace vorpa {
namespace {

// Far more than any settings file holds; a larger one is not one.
constexpr std::size_t kMaxFileBytes = 16 << 20;

// A new settings file is writable by its owner alone: other users must not be able to change
// what the program reads (and would otherwise distrust).
constexpr mode_t kNewFileMode = 0644;

enum class ReadResult { Read, Missing, Failed };

// What a file holds and who owns it, read in one go.
struct FileContent {
    std::string bytes;
    struct stat info {};
};

// Reads the whole regular file at `path`; a link, a pipe or a device is not read (nor waited
// on).
ReadResult readWholeFile(const std::string& path, FileContent& file) {
    CheckedOpen opened = openRegularFile(path);
    if (opened.missing) {
        return ReadResult::Missing;
    }
    if (!opened.fd.valid()) {
        return ReadResult::Failed;
    }
    file.info = opened.info;
    return readToEnd(opened.fd.get(), kMaxFileBytes, file.bytes) ? ReadResult::Failed
                                                                 : ReadResult::Read;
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

// Rewrites the file at `target`, the one `old` describes, from `oldContent` to `newContent`
// through the file itself, so that its inode, owner, group, mode and links stay. Only the bytes
// after the common start are written, the growth first: a lack of space then fails before any old
// byte has changed, and the file is cut back. A failure after that puts the old bytes back.
bool rewriteInPlace(const std::string& target, const struct stat& old, std::string_view oldContent,
                    std::string_view newContent) {
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (!fd.valid() || ::fstat(fd.get(), &now) != 0 || now.st_dev != old.st_dev ||
        now.st_ino != old.st_ino) {
        return false;  // not the file that was read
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

bool storableOnOneLine(std::string_view s) {
    return s.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

std::string readIniValue(const std::string& path, std::string_view section, std::string_view key) {
    return iniValue(readIniFile(path), section, key);
}

std::string readIniFile(const std::string& path) {
    FileContent file;
    if (readWholeFile(path, file) != ReadResult::Read) {
        return {};
    }
    return std::move(file.bytes);
}

std::string iniValue(std::string_view content, std::string_view section, std::string_view key) {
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
    // A link is refused, never followed: the file it names may be anyone's.
    FileContent old;
    switch (readWholeFile(path, old)) {
        case ReadResult::Failed:
            return false;  // never replace a file whose lines could not be kept
        case ReadResult::Missing:
            return !replaceFile(path, ini::withValue({}, section, key, value),
                                {.createMode = kNewFileMode, .keep = std::nullopt});
        case ReadResult::Read:
            break;
    }
    if (::access(path.c_str(), W_OK) != 0) {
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
    if (old.info.st_nlink == 1 &&
        !replaceFile(path, content,
                     {.createMode = kNewFileMode, .keep = FileAttributes::of(old.info)})) {
        return true;
    }
    return rewriteInPlace(path, old.info, old.bytes, content);
}

int parseLeadingInt(std::string_view text) {
    std::size_t pos = text.find_first_not_of(" \t");
    if (pos == std::string_view::npos) {
        return 0;
    }
    const bool negative = text[pos] == '-';
    if (negative || text[pos] == '+') {
        ++pos;
    }
    // from_chars takes no '+' and would take a second sign: digits must follow the one sign.
    if (pos == text.size() || text[pos] < '0' || text[pos] > '9') {
        return 0;
    }
    // Read with the minus so that INT_MIN itself is reachable.
    const char* const first = text.data() + pos - (negative ? 1 : 0);
    int value = 0;
    if (std::from_chars(first, text.data() + text.size(), value).ec ==
        std::errc::result_out_of_range) {
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return value;
}

}  // namespace vorpa
