/*
 * Fetches one password from the first source that applies and lets it through only if it passes
 * the password rule. Standard input and the terminal share readLine, which also ends on Ctrl+C;
 * the environment's value skips it. All three results pass through checked, which turns a password
 * that breaks the rule into a problem text. Buffers given up on the way are wiped first.
 */
#include "cli/PasswordInput.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "util/SecretMemory.h"

namespace vorpa::cli {
namespace {

// Enough for the longest password and its CR, and one byte more to tell a longer one; reading
// stops there, so a password cannot be cut short unseen.
constexpr std::size_t kMaxLineBytes = kMaxPasswordBytes + 2;

// Line also stands for a buffer filled without a line feed, and EndOfInput may come with text
// already read.
enum class LineEnd { Line, EndOfInput, Interrupted, Error };

// Reads up to a line feed (not kept) or the end of input, one byte at a time so that nothing
// after the line is taken from a shared standard input. Watches for Ctrl+C meanwhile.
LineEnd readLine(int fd, const Interrupt& interrupt, std::string& line) {
    // Reserved in full before the first byte, so that appending never moves the text and leaves a
    // copy behind.
    line.reserve(kMaxLineBytes);
    // Were the limit 16 bytes, reading would stop at 18: 16 and a CR still fit before the line
    // feed, while 18 bytes leave at least 17 once a CR is dropped, which the length rule refuses.
    while (line.size() < kMaxLineBytes) {
        pollfd watch[2] = {{fd, POLLIN, 0}, {interrupt.fd(), POLLIN, 0}};
        if (poll(watch, 2, -1) < 0 && errno != EINTR) {
            return LineEnd::Error;
        }
        // Looked at before the input, so that Ctrl+C wins over bytes that are waiting. A poll cut
        // short by a signal gets here too.
        if (interrupt.raised()) {
            return LineEnd::Interrupted;
        }
        // A pipe whose writer has closed may report only POLLHUP; read must still be called then,
        // as its 0 is what ends the loop.
        if ((watch[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n < 0) {
            return LineEnd::Error;
        }
        if (n == 0) {
            return LineEnd::EndOfInput;
        }
        if (c == '\n') {
            return LineEnd::Line;
        }
        line += c;
    }
    return LineEnd::Line;
}

void dropCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
}

PasswordInput fromStandardInput(const Interrupt& interrupt) {
    PasswordInput input;
    std::string line;
    switch (readLine(STDIN_FILENO, interrupt, line)) {
        case LineEnd::Interrupted:
            wipe(line);
            input.interrupted = true;
            return input;
        case LineEnd::Error:
            wipe(line);
            input.problem = "cannot read the password from standard input";
            return input;
        // A last line without a line feed is still a password; only input with no bytes at all is
        // reported here.
        case LineEnd::EndOfInput:
            if (line.empty()) {
                input.problem =
                    "no password: standard input is empty (give it on standard "
                    "input, at the prompt, or in VORPA_PASSWORD)";
                return input;
            }
            break;
        case LineEnd::Line:
            break;
    }
    dropCarriageReturn(line);
    input.password = std::move(line);
    return input;
}

// The password kept only when it may be sent as it is.
PasswordInput checked(PasswordInput input, std::string_view source) {
    if (input.password) {
        input.problem = passwordProblem(*input.password, source);
        if (!input.problem.empty()) {
            wipe(*input.password);
            input.password.reset();
        }
    }
    return input;
}

PasswordInput fromTerminal(const Interrupt& interrupt, std::string_view prompt) {
    PasswordInput input;
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) {
        input.problem =
            "no password: no terminal to ask on (give it on standard input or in "
            "VORPA_PASSWORD)";
        return input;
    }
    termios saved{};
    const bool haveTerminal = tcgetattr(tty, &saved) == 0;
    if (haveTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;  // the Enter still moves to a new line
        // TCSAFLUSH also discards what was typed before the prompt, so that it is not taken for
        // the password.
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    [[maybe_unused]] const ssize_t shown = write(tty, prompt.data(), prompt.size());
    std::string line;
    const LineEnd end = readLine(tty, interrupt, line);
    // Restored before the outcome is looked at, so that an interrupted or failed read gets its
    // echo back too. The flush drops what is left of an overlong line, which the shell would
    // otherwise read.
    if (haveTerminal) {
        tcsetattr(tty, TCSAFLUSH, &saved);
    }
    if (end == LineEnd::Interrupted) {
        wipe(line);
        // No Enter was typed, so the cursor still stands behind the prompt.
        [[maybe_unused]] const ssize_t newline = write(tty, "\n", 1);
        input.interrupted = true;
    } else if (end == LineEnd::Error) {
        wipe(line);
        input.problem = "cannot read the password from the terminal";
    } else {
        dropCarriageReturn(line);
        input.password = std::move(line);
    }
    close(tty);
    return input;
}

}  // namespace

std::string passwordProblem(std::string_view utf8, std::string_view source) {
    return passwordFaultText(passwordFault(utf8), source);
}

PasswordInput readPassword(const EnvironmentLookup& environment, const Interrupt& interrupt,
                           std::string_view prompt) {
    // A variable that is found settles the source: if its value breaks the rule, that is the
    // answer, and neither standard input nor the prompt is tried.
    if (auto fromEnvironment = environment(kPasswordVariable)) {
        PasswordInput input;
        input.password = std::move(*fromEnvironment);
        return checked(std::move(input), "in " + std::string(kPasswordVariable));
    }
    if (isatty(STDIN_FILENO) == 0) {
        return checked(fromStandardInput(interrupt), "on standard input");
    }
    return checked(fromTerminal(interrupt, prompt), "typed at the prompt");
}

}  // namespace vorpa::cli
