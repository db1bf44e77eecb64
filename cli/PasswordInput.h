#pragma once

// Where the login password comes from. Never the command line, where every user of the
// machine could read it in the process list: the environment variable VORPA_PASSWORD when it
// is set, else one line of standard input when that is not a terminal (a pipe or a file),
// else a prompt on the terminal that does not echo what is typed.

#include <optional>
#include <string>
#include <string_view>

#include "cli/Interrupt.h"
#include "util/SettingsLocation.h"

namespace vorpa::cli {

inline constexpr std::string_view kPasswordVariable = "VORPA_PASSWORD";

struct PasswordInput {
    std::optional<std::string> password;  // as given (UTF-8), without the line break
    bool interrupted = false;             // Ctrl+C at the prompt
    std::string problem;                  // why there is none, when not interrupted
};

// `prompt` is shown on the terminal only.
PasswordInput readPassword(const EnvironmentLookup& environment, const Interrupt& interrupt,
                           std::string_view prompt);

}  // namespace vorpa::cli
