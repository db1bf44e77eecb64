#pragma once

// Where the login password comes from. Never the command line, where every user of the
// machine could read it in the process list: the environment variable VORPA_PASSWORD when it
// is set, else one line of standard input when that is not a terminal (a pipe or a file),
// else a prompt on the terminal that does not echo what is typed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Interrupt.h"
#include "protocol/PasswordRule.h"
#include "util/SettingsLocation.h"

namespace vorpa::cli {

inline constexpr std::string_view kPasswordVariable = "VORPA_PASSWORD";

// Why `utf8` cannot be sent as the password unchanged, by the rule the window follows too
// (protocol/PasswordRule.h): empty, longer than kMaxPasswordBytes, not UTF-8, holding a NUL, or
// holding a character GBK (what the service reads) cannot hold. Empty when it can. `source` says
// where it came from ("on standard input"). The password itself never appears in the text.
std::string passwordProblem(std::string_view utf8, std::string_view source);

struct PasswordInput {
    std::optional<std::string> password;  // as given (UTF-8), without the line break
    bool interrupted = false;             // Ctrl+C at the prompt
    std::string problem;                  // why there is none, when not interrupted
};

// `prompt` is shown on the terminal only. A password that breaks the rules of passwordProblem
// comes back as a problem, never as a password. The line read is the password's one buffer (it
// never grows, so no copy is left behind in freed memory); the caller wipes it once it is sent.
PasswordInput readPassword(const EnvironmentLookup& environment, const Interrupt& interrupt,
                           std::string_view prompt);

}  // namespace vorpa::cli
