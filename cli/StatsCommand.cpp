/*
 * Answers the stats command by querying the history store and printing one of three forms to
 * standard output. statsCommand turns the invocation into a filter, opens the store and asks it
 * for per-project figures plus a total. CSV and JSON then get one record per project, while the
 * table also ends with a total row. Figures that can be missing travel as empty optionals until
 * the output form chooses how to show them: null in JSON, an empty field in CSV, a dash in the
 * table.
 */
#include "cli/StatsCommand.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/HistoryCommand.h"
#include "cli/MigrationProgress.h"
#include "cli/StatsTable.h"
#include "cli/TerminalText.h"
#include "history/CsvText.h"
#include "history/HistoryPrice.h"
#include "history/HistoryStore.h"
#include "util/DurationText.h"

namespace vorpa::cli {
namespace {

// The JSON keys, and the CSV columns in the same order.
const std::vector<std::string> kKeys = {"project_id",  "project",      "rentals",
                                        "codes",       "success_rate", "median_seconds",
                                        "p90_seconds", "spent",        "cost_per_code"};

// An amount of price units as a JSON number with the price's own decimals ("0.0125").
nlohmann::json money(std::int64_t units) {
    // Parsing the formatted text, instead of dividing the units here, leaves the scale to
    // formatPrice alone; the text must therefore be a valid JSON number, or parse throws.
    return nlohmann::json::parse(formatPrice(units));
}

// convert runs only when there is a value, so money never sees a missing cost. Both branches are
// wrapped in json because the conditional needs one common type.
template <typename T, typename F>
nlohmann::json orNull(const std::optional<T>& value, F&& convert) {
    return value ? nlohmann::json(convert(*value)) : nlohmann::json(nullptr);
}

nlohmann::json jsonOf(const ProjectStats& p) {
    const auto same = [](std::int64_t v) { return v; };
    // The library reads a list of string-led pairs as an object, and its default object type sorts
    // the keys, so the printed order is alphabetical and not that of kKeys.
    return {{"project_id", p.projectId},
            {"project", p.projectTitle},
            {"rentals", p.rentals},
            {"codes", p.codes},
            {"success_rate", p.successRate()},
            {"median_seconds", orNull(p.medianSeconds(), same)},
            {"p90_seconds", orNull(p.p90Seconds(), same)},
            {"spent", money(p.spentUnits)},
            {"cost_per_code", orNull(p.costPerCodeUnits(), money)}};
}

// "0.9167": the success rate as CSV gives it.
std::string rateText(double rate) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4f", rate);
    return text;
}

// The fields must stay in the order of kKeys, which supplies the heading: nothing but its position
// ties a value to its column.
std::vector<std::string> csvFields(const ProjectStats& p) {
    const auto seconds = [](const std::optional<std::int64_t>& s) {
        return s ? std::to_string(*s) : std::string();
    };
    const auto cost = p.costPerCodeUnits();
    std::vector<std::string> fields = {p.projectId,
                                       p.projectTitle,
                                       std::to_string(p.rentals),
                                       std::to_string(p.codes),
                                       rateText(p.successRate()),
                                       seconds(p.medianSeconds()),
                                       seconds(p.p90Seconds()),
                                       formatPrice(p.spentUnits),
                                       cost ? formatPrice(*cost) : std::string()};
    // Control characters are escaped here, before csvLine adds its quotes. Tabs and newlines stay,
    // since a quoted CSV field can hold a newline.
    for (std::string& field : fields) {
        field = visibleText(field, LineBreaks::Kept);
    }
    return fields;
}

std::vector<std::string> tableRow(const ProjectStats& p, const std::string& name) {
    const auto wait = [](const std::optional<std::int64_t>& s) {
        return s ? durationText(*s) : std::string("-");
    };
    // Eight bytes hold "100%" and its terminator; a rate of 0.9167 gives 91.67 and prints as
    // "92%".
    char rate[8];
    std::snprintf(rate, sizeof rate, "%.0f%%", p.successRate() * 100);
    const auto cost = p.costPerCodeUnits();
    return {p.projectId,
            name,
            std::to_string(p.rentals),
            std::to_string(p.codes),
            p.rentals > 0 ? rate : "-",
            wait(p.medianSeconds()),
            wait(p.p90Seconds()),
            formatPrice(p.spentUnits),
            cost ? formatPrice(*cost) : "-"};
}

void write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void printTable(const HistoryStats& stats, bool english) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back(english
                       ? std::vector<std::string>{"ID", "PROJECT", "RENTALS", "CODES", "SUCCESS",
                                                  "MEDIAN", "P90", "SPENT", "PER CODE"}
                       : std::vector<std::string>{"项目ID", "项目", "租用", "收到", "成功率",
                                                  "中位时间", "P90", "花费", "每码"});
    for (const ProjectStats& p : stats.projects) {
        rows.push_back(tableRow(p, p.projectTitle));
    }
    rows.push_back(tableRow(stats.all, english ? "(all)" : "（全部）"));
    // One alignment per column: alignedTable drops cells beyond this list, so a new column needs
    // an entry here, in both headings and in tableRow.
    const std::vector<Align> aligns = {Align::Left,  Align::Left,  Align::Right,
                                       Align::Right, Align::Right, Align::Right,
                                       Align::Right, Align::Right, Align::Right};
    for (const std::string& line : alignedTable(rows, aligns)) {
        write(line + "\n");
    }
}

}  // namespace

int statsCommand(Output& out, const Invocation& inv, HistorySettings settings,
                 const EnvironmentLookup& environment) {
    StatsFilter filter;
    filter.projectId = inv.project.value_or("");
    filter.account = inv.account.value_or("");
    if (!readDateBounds(out, inv, filter.sinceMs, filter.untilMs)) {
        return kExitUsage;
    }
    // Reading works whether recording is on or not.
    settings.save = true;
    const std::unique_ptr<HistoryStore> store = openHistoryStore(
        settings, environment, nullptr, {.migrationProgress = migrationProgressOn(out)});
    const bool english = inv.language == Language::English;
    // The notice is taken before the state is checked, so that the user sees it even when the
    // history is unavailable and the command stops.
    if (const std::string notice = store->takeNotice(english); !notice.empty()) {
        out.note("history", notice);
    }
    if (store->openResult().state == HistoryOpenState::Unavailable) {
        return kExitRefused;
    }
    const HistoryStats stats = store->stats(filter);
    if (inv.csv) {
        write(csvHeading(kKeys, {}));
        for (const ProjectStats& p : stats.projects) {
            write(csvLine(csvFields(p), {}));
        }
    } else if (inv.json) {
        for (const ProjectStats& p : stats.projects) {
            write(jsonOf(p).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        }
        out.rowsPrinted();
    } else {
        printTable(stats, english);
    }
    std::fflush(stdout);
    return kExitOk;
}

}  // namespace vorpa::cli
