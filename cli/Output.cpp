/*
 * Prints a command's results and gathers fields for one JSON object. Plain values go to standard
 * output at once; status, error and note write a line to standard error and store their text in
 * the object, in either mode. These calls, like record and finish, first clear a progress line
 * that still stands. finish comes last: in JSON mode it prints the object, and it hands back the
 * exit code.
 */
#include "cli/Output.h"

#include <unistd.h>

#include <cstdio>

#include "cli/JsonText.h"
#include "cli/TerminalText.h"
#include "service/ResultKeywords.h"

namespace vorpa::cli {
namespace {

// Flushed after each line, since output into a pipe would otherwise wait in the buffer and its
// reader would see nothing yet.
void writeLine(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

Output::Output(bool json, Language language)
    : json_(json), language_(language), terminal_(isatty(STDERR_FILENO) != 0) {}

void Output::setCommand(std::string_view name) {
    object_["command"] = std::string(name);
}

void Output::value(std::string_view utf8) {
    if (!json_) {
        writeLine(stdout, visibleText(utf8));
    }
}

void Output::valueLines(std::string_view utf8) {
    if (!json_) {
        writeLine(stdout, visibleText(utf8, LineBreaks::Kept));
    }
}

void Output::row(std::initializer_list<std::string_view> fields) {
    if (json_) {
        return;
    }
    std::string line;
    for (const std::string_view field : fields) {
        line += visibleText(field) + '\t';
    }
    // Every field added a tab, so the last one goes. An empty field keeps its column: "a", "" and
    // "b" give a, two tabs, b.
    if (!line.empty()) {
        line.pop_back();
    }
    writeLine(stdout, line);
}

void Output::field(std::string_view key, nlohmann::json value) {
    object_[std::string(key)] = std::move(value);
}

void Output::status(std::string_view utf8) {
    endProgress();
    writeLine(stderr, visibleText(utf8));
    object_["message"] = std::string(utf8);
}

void Output::status(Message message) {
    status(messageText(message, language_));
}

void Output::keyword(std::size_t row) {
    status(keywordMessage(row, language_));
    object_["keyword"] = std::string(kResultKeywords.at(row).keyword);
}

void Output::error(std::string_view utf8) {
    endProgress();
    writeLine(stderr, "vorpa-cli: " + visibleText(utf8));
    object_["error"] = std::string(utf8);
}

void Output::record(const nlohmann::json& object) {
    if (json_) {
        endProgress();
        writeLine(stdout, jsonText(object));
    }
}

void Output::note(std::string_view key, std::string_view utf8) {
    endProgress();
    writeLine(stderr, visibleText(utf8));
    object_[std::string(key)] = std::string(utf8);
}

// The control sequences are joined on after visibleText, which would escape them. No line feed
// follows, so the next text overwrites this one.
void Output::progress(std::string_view utf8) {
    if (!terminal_) {
        return;
    }
    // Back to the line's start, the text, then the rest of the line cleared.
    const std::string line = "\r" + visibleText(utf8) + "\033[K";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    progressShown_ = true;
}

void Output::endProgress() {
    if (progressShown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        progressShown_ = false;
    }
}

int Output::finish(int exitCode) {
    endProgress();
    // Rows already printed are the whole answer of a successful command. A failed one still gets
    // the object: exit code 2 gives "ok" false and "exit" 2.
    if (json_ && !(rowsPrinted_ && exitCode == 0)) {
        object_["ok"] = exitCode == 0;
        object_["exit"] = exitCode;
        // Texts from the service are converted to UTF-8 already; anything else that is not
        // (a path from the environment) is shown with replacement characters, not refused.
        writeLine(stdout, jsonText(object_));
    }
    return exitCode;
}

}  // namespace vorpa::cli
