#pragma once

// What vorpa-cli tells its caller. Values go to standard output, one per line, ready for
// $(...); with --json they are fields of the one JSON object the command prints at its end.
// Status messages (Chinese, or English with --lang en) go to standard error either way, and
// the wait's progress only when standard error is a terminal. Everything written is UTF-8, and
// every plain text goes through visibleText (cli/TerminalText.h): a control character in it is
// written as an escape, never raw.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "cli/Messages.h"

namespace vorpa::cli {

class Output {
  public:
    Output(bool json, Language language);

    Language language() const { return language_; }
    bool json() const { return json_; }

    void setCommand(std::string_view name);
    // One line on standard output (plain mode only); a tab or line break in it is escaped.
    void value(std::string_view utf8);
    // A value of several lines (an SMS, a list), its tabs and line breaks kept.
    void valueLines(std::string_view utf8);
    // One line of fields separated by tabs (a tab or line break inside a field is escaped).
    void row(std::initializer_list<std::string_view> fields);
    // A field of the JSON object (JSON mode only).
    void field(std::string_view key, nlohmann::json value);
    // A status message on standard error; also the JSON object's "message".
    void status(std::string_view utf8);
    void status(Message message);
    // The message of keyword row `row`; also the JSON object's "keyword".
    void keyword(std::size_t row);
    // A usage error or an unreachable service: "vorpa-cli: WHY" on standard error; also the JSON
    // object's "error".
    void error(std::string_view utf8);

    // One JSON object on a line of its own at once, before the command's own (JSON mode only):
    // what a command reports as it goes, such as each SMS of wait --all.
    void record(const nlohmann::json& object);

    // A remark beside the command's own message (the history could not be saved, say): a line
    // on standard error; also the JSON object's `key`.
    void note(std::string_view key, std::string_view utf8);

    // Rows printed by the command itself (history --json: one object per row): a successful
    // command then prints no object of its own at the end.
    void rowsPrinted() { rowsPrinted_ = true; }

    // The wait's progress line, redrawn in place; nothing unless standard error is a terminal.
    void progress(std::string_view utf8);
    void endProgress();

    // Prints the JSON object (in JSON mode) with "ok" and "exit"; returns `exitCode`.
    int finish(int exitCode);

  private:
    bool json_;
    Language language_;
    bool terminal_;
    bool progressShown_ = false;
    bool rowsPrinted_ = false;
    nlohmann::json object_ = nlohmann::json::object();
};

}  // namespace vorpa::cli
