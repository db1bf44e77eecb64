#pragma once

// The statistics as the window shows them: the cells of a project's row with the values its
// column sorts by, the period choices as times, and the table as text for the clipboard and as
// CSV for a spreadsheet (history/CsvText.h, the history's one writer).

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryStats.h"

namespace vorpa {

enum class StatsColumn {
    ProjectId,
    Project,
    Rentals,
    Codes,
    SuccessRate,
    Median,
    P90,
    Spent,
    PerCode,
    Count
};

// The column titles, in column order.
QStringList statsColumnTitles();

struct StatsCell {
    QString text;
    QVariant sortKey;  // numbers sort as numbers; a figure there is none of sorts first
};

StatsCell statsCell(const ProjectStats& project, StatsColumn column);

// "0:38", "12:05", "1:02:03".
QString statsWaitText(std::int64_t seconds);

// The periods the window offers.
enum class StatsPeriod { Today, Days7, Days30, All, Range };

// The filter of a period ending today (`today` local), with `from`..`to` (both days included,
// either order) for Range; and the account ("" for all).
StatsFilter statsFilterFor(StatsPeriod period, const QDate& today, const QDate& from,
                           const QDate& to, const QString& account);

// The table with its titles as tab-separated lines, for pasting into a spreadsheet.
QString statsTableText(const std::vector<ProjectStats>& projects);
// The same as CSV for spreadsheet programs: a byte-order mark, CR LF line ends.
std::string statsTableCsv(const std::vector<ProjectStats>& projects);

}  // namespace vorpa
