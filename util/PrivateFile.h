#pragma once

// The rules for the files and folders this program trusts, and opening them without being
// fooled or stalled: another local user must not be able to change (settings) or read (a
// login, the history) what the program keeps, a link must not send a write elsewhere, and a
// named pipe or a device must not make a read wait forever.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

#include "util/FileDescriptor.h"

namespace vorpa {

// Whose a file or folder may be, and which permission bits it must not have.
struct TrustRule {
    // Root's own are trusted as well as the user's (an installed program's folder).
    bool rootMayOwn = false;
    // Bits that would open it to other users.
    mode_t forbiddenBits = 0;
};

// Settings: the user's or root's, writable by nobody else.
inline constexpr TrustRule kNotWritableByOthers{true, S_IWGRP | S_IWOTH};
// A folder holding private files: the user's, writable by nobody else.
inline constexpr TrustRule kPrivateFolder{false, S_IWGRP | S_IWOTH};
// A private file (a login, the history): the user's, neither readable nor writable by others.
inline constexpr TrustRule kPrivateFile{false, S_IRWXG | S_IRWXO};

// What kind of file `mode` describes, for a message: "a symbolic link", "a named pipe", ...
std::string fileKindName(mode_t mode);

// Why the file or folder `info` describes breaks `rule` ("belongs to another user (uid 65534)",
// "can be written by other users (mode 0777)"); empty when it keeps the rule. Checked against
// the effective user.
std::string ruleProblem(const struct stat& info, TrustRule rule);

// A file or folder opened for reading and checked.
struct CheckedOpen {
    FileDescriptor fd;  // valid when opened and every check held
    struct stat info {};
    bool missing = false;  // nothing there: not a problem in itself
    std::string problem;   // "<path> is ...": why it was refused; empty when opened or missing
};

// Opens the regular file `name` in the folder `folderFd` (AT_FDCWD: `name` is a path) for
// reading, without following a link at its last component and without waiting on a pipe or a
// device, and refuses anything but a regular file, or one that breaks `rule` when given. `shown`
// names it in the problem.
CheckedOpen openRegularFileAt(int folderFd, const std::string& name, const std::string& shown,
                              std::optional<TrustRule> rule = std::nullopt);

// The same for a path.
CheckedOpen openRegularFile(const std::string& path, std::optional<TrustRule> rule = std::nullopt);

// Opens the folder `path` and checks the folder reached (a link to it is followed: the folder it
// leads to is what must keep `rule`). Working through the descriptor afterwards (openat,
// replaceFileAt) keeps to the folder checked.
CheckedOpen openCheckedFolder(const std::string& path, TrustRule rule);

// Reads the open file from its start to its end. Fails with EFBIG when it holds more than
// `maxBytes`.
std::error_code readToEnd(int fd, std::size_t maxBytes, std::string& content);

// Why `path` cannot be used as a regular file ("is a named pipe, not a regular file", "is a
// symbolic link, which is never followed"); empty when it is one or when nothing is there. The
// link itself is looked at, not what it names.
std::string notRegularProblem(const std::string& path);

}  // namespace vorpa
