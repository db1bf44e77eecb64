/*
 * Turns per-project totals into the footer's text. One pass adds up the overall sums and builds a
 * phrase for each project; the line takes the first few phrases and the details take them all.
 * Money stays in whole units until priceText(), so adding up loses no decimals.
 */
#include "app/historywindow/HistoryFooter.h"

#include <QStringList>
#include <cstddef>

#include "history/HistoryPrice.h"

namespace vorpa {
namespace {

// Projects named in the footer line itself; the tooltip lists them all.
constexpr std::size_t kProjectsInLine = 3;

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Ten-thousandths as "1.50" or "0.0125": every decimal the prices had.
QString priceText(std::int64_t units) {
    return QString::fromStdString(formatPrice(units));
}

QString projectName(const ProjectTotals& project) {
    return project.projectTitle.empty() ? utf8(project.projectId) : utf8(project.projectTitle);
}

// "微信注册 3 个，1.50 元" (with the rentals of unknown price when there are any).
QString projectSum(const ProjectTotals& project) {
    QString text = projectName(project) + QStringLiteral(" %1 个").arg(project.rentals);
    // Without a single known price the sum is left out, so that 0 does not read as a project that
    // cost nothing.
    if (project.pricedRentals > 0) {
        text += QString::fromUtf8("，") + priceText(project.spentUnits) + QString::fromUtf8(" 元");
    }
    // With 5 rentals of which 3 have a price, the sum covers those 3 and the note says 2 are
    // unknown.
    if (project.pricedRentals < project.rentals) {
        text += QString::fromUtf8("（%1 个价格未知）").arg(project.rentals - project.pricedRentals);
    }
    return text;
}

}  // namespace

HistoryFooterText historyFooter(std::int64_t rows, const std::vector<ProjectTotals>& totals) {
    std::int64_t rentals = 0;
    std::int64_t unpriced = 0;
    std::int64_t spent = 0;
    QStringList projects;
    for (const ProjectTotals& project : totals) {
        rentals += project.rentals;
        unpriced += project.rentals - project.pricedRentals;
        spent += project.spentUnits;
        projects.append(projectSum(project));
    }
    HistoryFooterText footer;
    footer.line = QString::fromUtf8("共 %1 条记录").arg(rows);
    // Rows without rentals get the count alone, and the details stay empty.
    if (rentals == 0) {
        return footer;
    }
    footer.line +=
        QString::fromUtf8("；租用 %1 个号码，花费 %2 元").arg(rentals).arg(priceText(spent));
    if (unpriced > 0) {
        footer.line += QString::fromUtf8("（%1 个价格未知）").arg(unpriced);
    }
    const QStringList shown = projects.mid(0, qsizetype(kProjectsInLine));
    footer.line += QString::fromUtf8("：") + shown.join(QString::fromUtf8("；"));
    // The number is that of all projects, not of those left out: with 5 projects the line names 3
    // and ends with "等 5 个项目".
    if (std::size_t(projects.size()) > kProjectsInLine) {
        footer.line += QString::fromUtf8("；等 %1 个项目").arg(projects.size());
    }
    footer.details = projects.join(QLatin1Char('\n'));
    return footer;
}

}  // namespace vorpa
