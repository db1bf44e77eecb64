#include "app/historywindow/HistoryFooter.h"

#include <QStringList>
#include <cstddef>
#include <limits>

namespace vorpa {
namespace {

// Projects named in the footer line itself; the tooltip lists them all.
constexpr std::size_t kProjectsInLine = 3;

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString projectName(const ProjectTotals& project) {
    return project.projectTitle.empty() ? utf8(project.projectId) : utf8(project.projectTitle);
}

// "微信注册 3 个，1.50 元" (with the rentals of unknown price when there are any).
QString projectSum(const ProjectTotals& project) {
    QString text = projectName(project) + QStringLiteral(" %1 个").arg(project.rentals);
    const std::optional<std::int64_t> spent = amountInCents(project.spent);
    if (project.pricedRentals > 0 && spent) {
        text += QString::fromUtf8("，") + centsText(*spent) + QString::fromUtf8(" 元");
    }
    if (project.pricedRentals < project.rentals) {
        text += QString::fromUtf8("（%1 个价格未知）").arg(project.rentals - project.pricedRentals);
    }
    return text;
}

}  // namespace

std::optional<std::int64_t> amountInCents(std::string_view amount) {
    if (amount.empty()) {
        return std::nullopt;
    }
    std::int64_t whole = 0;
    std::size_t at = 0;
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000;
    for (; at < amount.size() && amount[at] >= '0' && amount[at] <= '9'; ++at) {
        whole = whole * 10 + (amount[at] - '0');
        if (whole > kLimit) {
            return std::nullopt;
        }
    }
    if (at == 0) {
        return std::nullopt;
    }
    std::int64_t cents = 0;
    if (at < amount.size()) {
        if (amount[at] != '.' || amount.size() - at > 3 || amount.size() - at < 2) {
            return std::nullopt;
        }
        for (std::size_t digit = at + 1, scale = 10; digit < amount.size(); ++digit, scale /= 10) {
            if (amount[digit] < '0' || amount[digit] > '9') {
                return std::nullopt;
            }
            cents += (amount[digit] - '0') * std::int64_t(scale);
        }
    }
    return whole * 100 + cents;
}

QString centsText(std::int64_t cents) {
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

HistoryFooterText historyFooter(std::int64_t rows, const std::vector<ProjectTotals>& totals) {
    std::int64_t rentals = 0;
    std::int64_t unpriced = 0;
    std::int64_t spent = 0;
    QStringList projects;
    for (const ProjectTotals& project : totals) {
        rentals += project.rentals;
        unpriced += project.rentals - project.pricedRentals;
        spent += amountInCents(project.spent).value_or(0);
        projects.append(projectSum(project));
    }
    HistoryFooterText footer;
    footer.line = QString::fromUtf8("共 %1 条记录").arg(rows);
    if (rentals == 0) {
        return footer;
    }
    footer.line +=
        QString::fromUtf8("；租用 %1 个号码，花费 %2 元").arg(rentals).arg(centsText(spent));
    if (unpriced > 0) {
        footer.line += QString::fromUtf8("（%1 个价格未知）").arg(unpriced);
    }
    const QStringList shown = projects.mid(0, qsizetype(kProjectsInLine));
    footer.line += QString::fromUtf8("：") + shown.join(QString::fromUtf8("；"));
    if (std::size_t(projects.size()) > kProjectsInLine) {
        footer.line += QString::fromUtf8("；等 %1 个项目").arg(projects.size());
    }
    footer.details = projects.join(QLatin1Char('\n'));
    return footer;
}

}  // namespace vorpa
