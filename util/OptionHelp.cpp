/*
 * Builds help text from what CLI11 knows about each option: its names, type, description and
 * whether it is required. optionSynopsis formats a single option. optionRows passes that through
 * helpRow, without brackets, to make a table, while commandSynopsis and optionUsage ask for
 * brackets and join the pieces with blanks. Those two leave the help flag out; optionRows keeps
 * it.
 */
#include "util/OptionHelp.h"

#include <CLI/CLI.hpp>

namespace vorpa {
namespace {

bool isHelp(const CLI::App& app, const CLI::Option& option) {
    // Compared by address, so the help flag is recognised whatever its names are.
    return &option == app.get_help_ptr();
}

}  // namespace

std::string helpRow(std::string_view synopsis, std::string_view description, std::size_t column) {
    std::string row = "  ";
    row += synopsis;
    // At least one blank must separate the two columns. With column 10, a 7-character synopsis
    // makes the row 9 long and gets one blank; 8 characters make it 10, and the description moves
    // down.
    if (row.size() + 1 > column) {
        row += '\n';
        row.append(column, ' ');
    } else {
        row.append(column - row.size(), ' ');
    }
    for (const char c : description) {
        row += c;
        if (c == '\n') {
            row.append(column, ' ');
        }
    }
    row += '\n';
    return row;
}

std::string optionSynopsis(const CLI::Option& option, bool bracketOptional) {
    std::string text;
    if (!option.nonpositional()) {
        text = option.get_name(true, false);
    } else {
        for (const std::string& name : option.get_snames()) {
            text += (text.empty() ? "-" : ", -") + name;
        }
        for (const std::string& name : option.get_lnames()) {
            text += (text.empty() ? "--" : ", --") + name;
        }
        // Flags have no type name.
        if (const std::string value = option.get_type_name(); !value.empty()) {
            text += " " + value;
        }
    }
    return bracketOptional && !option.get_required() ? "[" + text + "]" : text;
}

std::string commandSynopsis(const CLI::App& command) {
    std::string text = command.get_name();
    const auto options = command.get_options();
    // The first pass takes the positionals, the second the named options.
    for (const bool positional : {true, false}) {
        for (const CLI::Option* option : options) {
            if (option->nonpositional() != positional && !isHelp(command, *option)) {
                text += " " + optionSynopsis(*option, true);
            }
        }
    }
    return text;
}

std::string optionRows(const CLI::App& app, std::size_t column) {
    std::string rows;
    for (const CLI::Option* option : app.get_options()) {
        if (option->nonpositional()) {
            rows += helpRow(optionSynopsis(*option, false), option->get_description(), column);
        }
    }
    return rows;
}

std::string optionUsage(const CLI::App& app) {
    std::string text;
    for (const CLI::Option* option : app.get_options()) {
        if (option->nonpositional() && !isHelp(app, *option)) {
            text += (text.empty() ? "" : " ") + optionSynopsis(*option, true);
        }
    }
    return text;
}

}  // namespace vorpa
