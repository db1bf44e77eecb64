/*
 * Opens files and folders first and judges them afterwards with fstat on the descriptor, so the
 * checks describe the object really opened, even if the path is made to name something else
 * meanwhile. Both openers hand the descriptor over only once ruleProblem, where a rule applies,
 * has found nothing. Refusals come back as text in CheckedOpen, except that a missing name sets
 * only its flag. readToEnd works on an open descriptor, while notRegularProblem looks at a path
 * without opening it.
 */
#include "util/PrivateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vorpa {
namespace {

std::string octalMode(mode_t mode) {
    // The mask leaves at most four octal digits, which fit with the terminator: 0100644 gives
    // "0644".
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string systemProblem(const std::string& shown, int error) {
    return "cannot open " + shown + ": " + std::strerror(error);
}

}  // namespace

std::string fileKindName(mode_t mode) {
    if (S_ISREG(mode)) {
        return "a regular file";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a regular file";
}

std::string ruleProblem(const struct stat& info, TrustRule rule) {
    const uid_t user = ::geteuid();
    if (info.st_uid != user && !(rule.rootMayOwn && info.st_uid == 0)) {
        return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    }
    if ((info.st_mode & rule.forbiddenBits) != 0) {
        // Only forbidden bits count. Mode 0664 against a rule forbidding 0022 leaves 0020, so the
        // text says "written" although others can read the file too.
        const bool readable = (info.st_mode & rule.forbiddenBits & (S_IRGRP | S_IROTH)) != 0;
        return std::string("can be ") + (readable ? "read" : "written") + " by other users (mode " +
               octalMode(info.st_mode) + ")";
    }
    return {};
}

CheckedOpen openRegularFileAt(int folderFd, const std::string& name, const std::string& shown,
                              std::optional<TrustRule> rule) {
    CheckedOpen opened;
    // O_NONBLOCK lets the open of a named pipe return at once instead of waiting for a writer, so
    // the kind check below gets its turn. O_NOFOLLOW makes a link as the last component fail with
    // ELOOP.
    FileDescriptor fd(
        ::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) {
            opened.missing = true;
        } else if (errno == ELOOP) {
            opened.problem = shown + " is a symbolic link, which is never followed";
        } else {
            opened.problem = systemProblem(shown, errno);
        }
        return opened;
    }
    if (::fstat(fd.get(), &opened.info) != 0) {
        opened.problem = systemProblem(shown, errno);
        return opened;
    }
    if (!S_ISREG(opened.info.st_mode)) {
        opened.problem =
            shown + " is " + fileKindName(opened.info.st_mode) + ", not a regular file";
        return opened;
    }
    if (rule) {
        if (std::string why = ruleProblem(opened.info, *rule); !why.empty()) {
            opened.problem = shown + " " + why;
            return opened;
        }
    }
    // The earlier returns leave opened.fd unset, though info may already be filled in.
    opened.fd = std::move(fd);
    return opened;
}

CheckedOpen openRegularFile(const std::string& path, std::optional<TrustRule> rule) {
    return openRegularFileAt(AT_FDCWD, path, path, rule);
}

CheckedOpen openCheckedFolder(const std::string& path, TrustRule rule) {
    CheckedOpen opened;
    // O_DIRECTORY makes the open itself fail with ENOTDIR for anything but a folder, so no kind
    // check follows.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) {
            opened.missing = true;
        } else if (errno == ENOTDIR) {
            opened.problem = path + " is not a folder";
        } else {
            opened.problem = systemProblem(path, errno);
        }
        return opened;
    }
    if (::fstat(fd.get(), &opened.info) != 0) {
        opened.problem = systemProblem(path, errno);
        return opened;
    }
    if (std::string why = ruleProblem(opened.info, rule); !why.empty()) {
        opened.problem = path + " " + why;
        return opened;
    }
    opened.fd = std::move(fd);
    return opened;
}

// Reading begins at the descriptor's current offset. On failure, content keeps what was read so
// far.
std::error_code readToEnd(int fd, std::size_t maxBytes, std::string& content) {
    content.clear();
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {errno, std::generic_category()};
        }
        if (n == 0) {
            return {};
        }
        content.append(buffer, static_cast<std::size_t>(n));
        // Tested after each append, so content can exceed the limit by up to one buffer before the
        // error; exactly maxBytes is accepted.
        if (content.size() > maxBytes) {
            return std::make_error_code(std::errc::file_too_large);
        }
    }
}

std::string notRegularProblem(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // Nothing there (a missing file, or a file where a folder of the path should be).
        return errno == ENOENT || errno == ENOTDIR
                   ? std::string()
                   : std::string("cannot be read: ") + std::strerror(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return "is a symbolic link, which is never followed";
    }
    if (!S_ISREG(info.st_mode)) {
        return "is " + fileKindName(info.st_mode) + ", not a regular file";
    }
    return {};
}

}  // namespace vorpa
