#pragma once

// Another local user for the tests of the file rules, and a child process that cannot stall a
// test. Header-only, so that every test folder can use it.
//
// A file or folder of another user can only be made by root (chown); the suite runs as root in
// CI, and the tests that need it skip cleanly otherwise.

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace vorpa::testing {

// "nobody": the other user.
inline constexpr uid_t kOtherUser = 65534;

// True when files can be given to another user (this process runs as root).
inline bool canMakeFilesOfAnotherUser() {
    return ::geteuid() == 0;
}

// Gives `path` (not a link it may be: the link itself) to the other user; false when that is not
// possible.
inline bool giveToOtherUser(const std::string& path) {
    return ::lchown(path.c_str(), kOtherUser, kOtherUser) == 0;
}

// Runs `body` in a forked child whose exit status it returns; an alarm ends the child after
// `seconds`, so a body that waits forever (on a named pipe) gives nothing instead of stalling
// the test. Nothing too when the child cannot be made or ends by a signal.
inline std::optional<int> exitOfChild(const std::function<int()>& body, unsigned seconds = 20) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        return std::nullopt;
    }
    if (pid == 0) {
        ::alarm(seconds);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

}  // namespace vorpa::testing
