/*
 * Prints the stored history rows as tab-separated lines, CSV or JSON objects, or deletes the whole
 * history. The command turns its options into a filter, opens the store, passes on the store's
 * notice and then either deletes or reads page by page, handing the cursor of one page to the
 * next. Plain and CSV output share one list of columns, while JSON builds its own object with more
 * fields. Rows go to standard output and the question before deleting to standard error, so piped
 * rows stay unmixed. A bad date ends the command before the store is opened.
 */
#include "cli/HistoryCommand.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "cli/JsonText.h"
#include "cli/MigrationProgress.h"
#include "cli/TerminalText.h"
#include "history/CsvText.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"

namespace vorpa::cli {
namespace {

// The most rows asked of the store at once. The print loop looks at the interrupt between pages,
// so this also bounds how many rows still come out after a signal.
constexpr int kPageRows = 500;

// Exactly `digits` decimal digits at `at`; an unsigned read refuses a sign.
bool readNumber(std::string_view text, std::size_t at, std::size_t digits, int& value) {
    if (at + digits > text.size()) {
        return false;
    }
    const char* const end = text.data() + at + digits;
    unsigned number = 0;
    const auto [stop, error] = std::from_chars(text.data() + at, end, number);
    // from_chars stops at the first character that is no digit, so the end must be reached too:
    // "1-" read as two digits stops after one and is refused. `value` is written only on success.
    if (error != std::errc() || stop != end) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// The columns of the plain and CSV forms, in order.
const std::vector<std::string> kColumns = {"time",  "kind",   "account", "project_id", "project",
                                           "price", "number", "code",    "sms",        "outcome",
                                           "peer",  "amount", "service"};

// Must give its values in the order of kColumns, 13 of each. The compiler does not check this, and
// a field added to one list alone would put CSV values under the wrong heading.
std::vector<std::string> columnsOf(const HistoryRow& row) {
    return {localTime(row.timeMs),
            std::string(historyKindName(row.kind)),
            row.account,
            row.projectId,
            row.projectTitle,
            row.price,
            row.number,
            row.code,
            row.sms,
            row.outcome,
            row.peer,
            row.amount,
            row.service};
}

// A row as one line of tab-separated fields, every control character escaped.
std::string plainLine(const HistoryRow& row) {
    const std::vector<std::string> fields = columnsOf(row);
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // An empty field still gets its tab, so the 13 columns keep their positions.
        line += (i == 0 ? "" : "\t") + visibleText(fields[i]);
    }
    return line;
}

// nlohmann::json keeps object keys sorted, so they come out in alphabetical order, not in this
// one. Text goes in as it is, since jsonText deals with control characters on writing. "time" has
// whole seconds only; "time_ms" keeps the exact value.
nlohmann::json jsonOf(const HistoryRow& row) {
    return {{"id", row.id},
            {"time", isoTime(row.timeMs)},
            {"time_ms", row.timeMs},
            {"kind", historyKindName(row.kind)},
            {"account", row.account},
            {"project_id", row.projectId},
            {"project", row.projectTitle},
            {"price", row.price},
            {"number", row.number},
            {"code", row.code},
            {"sms", row.sms},
            {"sms_time", isoTime(row.smsTimeMs)},
            {"outcome", row.outcome},
            {"outcome_time", isoTime(row.outcomeTimeMs)},
            {"peer", row.peer},
            {"amount", row.amount},
            {"service", row.service}};
}

void write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void writeLine(const std::string& line) {
    write(line);
    std::fputc('\n', stdout);
}

// A row as CSV for scripts (LF line ends, no byte-order mark). Control characters other than
// tab and line breaks are escaped, as in every plain output.
std::string csvRow(const HistoryRow& row) {
    std::vector<std::string> fields = columnsOf(row);
    for (std::string& field : fields) {
        field = visibleText(field, LineBreaks::Kept);
    }
    return csvLine(fields, {});
}

std::string text(const Invocation& inv, std::string_view chinese, std::string_view english) {
    return std::string(inv.language == Language::English ? english : chinese);
}

// Asks on the terminal; true for "y" or "yes".
bool confirmed(const Invocation& inv, const std::string& path) {
    const std::string question = text(inv, "删除全部历史记录（", "Delete the whole history (") +
                                 visibleText(path) +
                                 text(inv, "）？输入 y 确认：", ")? Type y to confirm: ");
    std::fputs(question.c_str(), stderr);
    std::fflush(stderr);
    std::string answer;
    // End of input counts as no, and so does any answer but the four spellings below, such as
    // "Yes" or "y" with a blank after it.
    if (!std::getline(std::cin, answer)) {
        return false;
    }
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

int forget(Output& out, const Invocation& inv, HistoryStore& store) {
    const std::string path = store.openResult().path;
    if (!inv.yes) {
        // Without a terminal there is nobody to ask, so a script has to give --yes. This is a
        // usage error, while a declined question ends with kExitRefused.
        if (isatty(STDIN_FILENO) == 0) {
            out.error(text(inv, "history --forget 在标准输入不是终端时需要 --yes",
                           "history --forget asks first: give --yes when standard input is "
                           "not a terminal"));
            return kExitUsage;
        }
        if (!confirmed(inv, path)) {
            out.status(text(inv, "历史记录未删除", "Nothing was deleted"));
            return kExitRefused;
        }
    }
    if (!store.forget()) {
        out.error(text(inv, "无法删除历史记录 ", "the history could not be deleted: ") + path);
        return kExitRefused;
    }
    out.status(text(inv, "历史记录已全部删除", "The history has been deleted"));
    out.field("forgotten", true);
    return kExitOk;
}

}  // namespace

std::string localTime(std::int64_t ms) {
    if (ms == 0) {
        return {};
    }
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

nlohmann::json isoTime(std::int64_t ms) {
    if (ms == 0) {
        return nullptr;
    }
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso = text;
    iso.insert(iso.size() - 2, ":");  // +0800 -> +08:00
    return iso;
}

std::optional<std::int64_t> parseHistoryDate(std::string_view text, bool endOfDay) {
    std::tm when{};
    int year = 0;
    int month = 0;
    int day = 0;
    // The order matters: readNumber checks its own bounds, but text[4] and text[7] may be read
    // only once the length is known to be at least 10.
    if (!readNumber(text, 0, 4, year) || text.size() < 10 || text[4] != '-' ||
        !readNumber(text, 5, 2, month) || text[7] != '-' || !readNumber(text, 8, 2, day)) {
        return std::nullopt;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    const bool dateOnly = text.size() == 10;
    if (!dateOnly) {
        // The length picks the form: 16 characters for "2024-01-31 13:05", 19 with seconds.
        // "2024-01-31 13:5" has 15 and is refused.
        const bool withSeconds = text.size() == 19;
        if ((text.size() != 16 && !withSeconds) || (text[10] != ' ' && text[10] != 'T') ||
            !readNumber(text, 11, 2, hour) || text[13] != ':' || !readNumber(text, 14, 2, minute) ||
            (withSeconds && (text[16] != ':' || !readNumber(text, 17, 2, second)))) {
            return std::nullopt;
        }
    }
    // mktime would carry an hour 25 into the next day instead of failing, so ranges are checked
    // first. The time needs no lower bound, as readNumber gives no negative number.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    // Lets mktime work out whether summer time applies on that date.
    when.tm_isdst = -1;
    std::time_t seconds = std::mktime(&when);
    // mktime rolls 2024-02-30 over into March: such a date does not exist.
    if (seconds == static_cast<std::time_t>(-1) || when.tm_mday != day) {
        return std::nullopt;
    }
    if (dateOnly && endOfDay) {
        // The next midnight (mktime carries the day into the next month or year).
        std::tm next{};
        // Counting one calendar day on, rather than adding 24 hours, still lands on midnight when
        // the clocks change that day. 2024-01-31 becomes day 32 of January, which is 2024-02-01
        // 00:00.
        next.tm_year = year - 1900;
        next.tm_mon = month - 1;
        next.tm_mday = day + 1;
        next.tm_isdst = -1;
        seconds = std::mktime(&next);
    }
    return static_cast<std::int64_t>(seconds) * 1000;
}

bool readDateBounds(Output& out, const Invocation& inv, std::int64_t& sinceMs,
                    std::int64_t& untilMs) {
    // Only --until takes endOfDay: with "--until 2024-01-31" the bound is the midnight that begins
    // 2024-02-01. When --until is refused, `sinceMs` may already be set, so a caller must not use
    // the bounds after false.
    for (const auto& [given, bound, endOfDay, name] :
         {std::tuple{&inv.since, &sinceMs, false, "--since"},
          std::tuple{&inv.until, &untilMs, true, "--until"}}) {
        if (*given) {
            const auto ms = parseHistoryDate(**given, endOfDay);
            if (!ms) {
                out.error(std::string(name) +
                          " takes a date YYYY-MM-DD or YYYY-MM-DD HH:MM[:SS], not '" + **given +
                          "'");
                return false;
            }
            *bound = *ms;
        }
    }
    return true;
}

int historyCommand(Output& out, const Invocation& inv, HistorySettings settings,
                   const EnvironmentLookup& environment, const Interrupt& interrupt) {
    HistoryFilter filter;
    filter.projectId = inv.project.value_or("");
    filter.number = inv.number.value_or("");
    if (!readDateBounds(out, inv, filter.sinceMs, filter.untilMs)) {
        return kExitUsage;
    }

    // Reading and forgetting work whether recording is on or not.
    settings.save = true;
    const std::unique_ptr<HistoryStore> store =
        openHistoryStore(settings, environment, [&interrupt] { return interrupt.raised(); },
                         {.migrationProgress = migrationProgressOn(out)});
    const bool english = inv.language == Language::English;
    // Passed on before the state is checked, because an unavailable store ends the command below
    // with no other message from here.
    if (const std::string notice = store->takeNotice(english); !notice.empty()) {
        out.note("history", notice);
    }
    if (store->openResult().state == HistoryOpenState::Unavailable) {
        return kExitRefused;
    }
    if (inv.forget) {
        return forget(out, inv, *store);
    }

    // Written before the first page is read, so a result without rows still has its heading.
    if (inv.csv) {
        write(csvHeading(kColumns, {}));
    }
    // -1 stands for no limit, which a limit of 0 or less asks for, and is not counted down. With
    // full pages a limit of 1200 asks for 500, 500 and 200 rows, and `left` goes to 700, 200 and
    // 0.
    long long left = inv.limit > 0 ? inv.limit : -1;
    HistoryCursor cursor;
    for (bool more = true; more && left != 0 && !interrupt.raised();) {
        const int want = left > 0 && left < kPageRows ? static_cast<int>(left) : kPageRows;
        const HistoryPage page = store->page(filter, cursor, want);
        for (const HistoryRow& row : page.rows) {
            if (inv.csv) {
                write(csvRow(row));
            } else if (inv.json) {
                writeLine(jsonText(jsonOf(row)));
            } else {
                writeLine(plainLine(row));
            }
        }
        if (left > 0) {
            left -= static_cast<long long>(page.rows.size());
        }
        more = page.more;
        cursor = page.next;
    }
    // Pushes the buffered rows out before a status is written, so they come ahead of the message
    // about the interrupt.
    std::fflush(stdout);
    // A signal during the last page counts too, even if its rows were all printed.
    if (interrupt.raised()) {
        out.status(Message::Interrupted);
        out.field("interrupted", true);
        return kExitInterrupted;
    }
    if (inv.json) {
        out.rowsPrinted();
    }
    return kExitOk;
}

}  // namespace vorpa::cli
