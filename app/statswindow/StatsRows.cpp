/*
 * Turns project statistics into the texts that are displayed, copied and saved. statsCell makes
 * the text of a figure, and both statsTableText and statsTableCsv walk the StatsColumn values
 * through it, so clipboard and CSV start from the same texts. Titles and enum values must stay in
 * the same order, because they are matched by position alone. statsFilterFor stands apart from
 * this and turns a period choice into a span of time.
 */
#include "app/statswindow/StatsRows.h"

#include <QDateTime>
#include <QTime>
#include <utility>

#include "history/CsvText.h"
#include "history/HistoryPrice.h"
#include "util/DurationText.h"

using namespace Qt::Literals::StringLiterals;

namespace vorpa {
namespace {

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A missing wait shows as a dash and sorts by -1, below a real wait of 0. Both keys are 64-bit
// integers, so the column compares as numbers.
StatsCell waitCell(const std::optional<std::int64_t>& seconds) {
    return seconds ? StatsCell{statsWaitText(*seconds), QVariant::fromValue(*seconds)}
                   : StatsCell{u"-"_s, QVariant::fromValue(std::int64_t{-1})};
}

StatsCell priceCell(const std::optional<std::int64_t>& units) {
    return units
               ? StatsCell{QString::fromStdString(formatPrice(*units)), QVariant::fromValue(*units)}
               : StatsCell{u"-"_s, QVariant::fromValue(std::int64_t{-1})};
}

// The start of the day in local time. Callers shift the date first and convert afterwards, so a
// day of 23 or 25 hours at a clock change still ends at the next local midnight.
std::int64_t msAt(const QDate& day) {
    return QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
}

}  // namespace

QStringList statsColumnTitles() {
    return {u"项目ID"_s,   u"项目"_s,    u"租用"_s, u"收到短信"_s, u"成功率"_s,
            u"中位时间"_s, u"90%时间"_s, u"花费"_s, u"每码成本"_s};
}

StatsCell statsCell(const ProjectStats& p, StatsColumn column) {
    switch (column) {
        case StatsColumn::ProjectId:
            return {utf8(p.projectId), utf8(p.projectId)};
        case StatsColumn::Project:
            return {utf8(p.projectTitle), utf8(p.projectTitle)};
        case StatsColumn::Rentals:
            return {QString::number(p.rentals), QVariant::fromValue(p.rentals)};
        case StatsColumn::Codes:
            return {QString::number(p.codes), QVariant::fromValue(p.codes)};
        case StatsColumn::SuccessRate:
            // The key keeps the unrounded rate: 2 of 3 and 67 of 100 both read 67%, yet sort
            // apart.
            return {QString::number(qRound(p.successRate() * 100)) + u"%"_s, p.successRate()};
        case StatsColumn::Median:
            return waitCell(p.medianSeconds());
        case StatsColumn::P90:
            return waitCell(p.p90Seconds());
        case StatsColumn::Spent:
            return priceCell(p.spentUnits);
        case StatsColumn::PerCode:
            return priceCell(p.costPerCodeUnits());
        // Count marks the number of columns and has no cell of its own.
        case StatsColumn::Count:
            break;
    }
    return {};
}

QString statsWaitText(std::int64_t seconds) {
    return QString::fromStdString(durationText(seconds));
}

StatsFilter statsFilterFor(StatsPeriod period, const QDate& today, const QDate& from,
                           const QDate& to, const QString& account) {
    StatsFilter filter;
    filter.account = account.toStdString();
    const std::int64_t tomorrow = msAt(today.addDays(1));
    switch (period) {
        case StatsPeriod::Today:
            filter.sinceMs = msAt(today);
            filter.untilMs = tomorrow;
            break;
        case StatsPeriod::Days7:
            // Today is one of the seven days, so the start lies six days back: on the 10th the
            // span runs from the 4th at 0:00 up to the 11th at 0:00.
            filter.sinceMs = msAt(today.addDays(-6));
            filter.untilMs = tomorrow;
            break;
        case StatsPeriod::Days30:
            filter.sinceMs = msAt(today.addDays(-29));
            filter.untilMs = tomorrow;
            break;
        case StatsPeriod::All:
            // Both bounds stay as StatsFilter sets them.
            break;
        case StatsPeriod::Range: {
            // Dates given in reverse are put in order. The end is the midnight after the last day,
            // so that day counts in full.
            const auto [first, last] = from <= to ? std::pair(from, to) : std::pair(to, from);
            filter.sinceMs = msAt(first);
            filter.untilMs = msAt(last.addDays(1));
            break;
        }
    }
    return filter;
}

QString statsTableText(const std::vector<ProjectStats>& projects) {
    QString text = statsColumnTitles().join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const ProjectStats& p : projects) {
        QStringList cells;
        for (int c = 0; c < int(StatsColumn::Count); ++c) {
            // A tab or line break in a title would break the table apart.
            QString cell = statsCell(p, StatsColumn(c)).text;
            cell.replace(QLatin1Char('\t'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            cells << cell;
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

std::string statsTableCsv(const std::vector<ProjectStats>& projects) {
    constexpr CsvStyle kSpreadsheet{.byteOrderMark = true, .crlf = true};
    std::vector<std::string> titles;
    for (const QString& title : statsColumnTitles()) {
        titles.push_back(title.toStdString());
    }
    std::string csv = csvHeading(titles, kSpreadsheet);
    for (const ProjectStats& p : projects) {
        std::vector<std::string> fields;
        for (int c = 0; c < int(StatsColumn::Count); ++c) {
            // Tabs and line breaks are left in the field here, unlike in statsTableText.
            fields.push_back(statsCell(p, StatsColumn(c)).text.toStdString());
        }
        csv += csvLine(fields, kSpreadsheet);
    }
    return csv;
}

}  // namespace vorpa
