#pragma once

// Help text for command lines parsed with CLI11: one row per option or command, the synopsis in
// the first column and the description beside it. The programs keep the rest of their help text
// (exit statuses, notes) themselves; what they accept is read from the parser, so a new option
// shows up in --help by being defined.

#include <cstddef>
#include <string>
#include <string_view>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace vorpa {

// "  SYNOPSIS   DESCRIPTION": the description starts at `column`; a synopsis too long for that
// puts the description on the next line. Every further line of the description (after '\n') is
// indented to `column`.
std::string helpRow(std::string_view synopsis, std::string_view description, std::size_t column);

// How `option` is typed: "-h, --help", "--port N" (N: its type name), "USER" for a positional;
// in brackets when `bracketOptional` and the option is not required.
std::string optionSynopsis(const CLI::Option& option, bool bracketOptional);

// The synopsis of a subcommand: its name, its positionals, then its named options, each in the
// order defined ("blacklist [NUMBER] --project ID").
std::string commandSynopsis(const CLI::App& command);

// One row per named option of `app` (positionals and subcommands left out), in the order
// defined.
std::string optionRows(const CLI::App& app, std::size_t column);

// "[--bind ADDR] [--port N] ..." for a usage line: the named options but the help flag.
std::string optionUsage(const CLI::App& app);

}  // namespace vorpa
