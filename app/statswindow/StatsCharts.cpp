/*
 * Draws each chart by emptying the QChart it is given and building new bars and axes in it, so
 * nothing carries over from the drawing before. The show functions turn their figures into one bar
 * set and a list of labels, bar i belonging to label i. place or placeDays then puts the series on
 * the chart and fits the axes to it. Waits first pass through waitBuckets, which picks the bucket
 * width from the data.
 */
#include "app/statswindow/StatsCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QColor>
#include <QDate>
#include <QValueAxis>
#include <algorithm>
#include <array>

#include "app/statswindow/StatsRows.h"

using namespace Qt::Literals::StringLiterals;

namespace vorpa {
namespace {

constexpr int kBuckets = 10;
const QColor kBarColour(0x1e, 0x6f, 0xd9);
const QColor kChosenColour(0xe0, 0x7b, 0x16);

// removeAllSeries deletes the series, but removeAxis hands the axis back to the caller, so it is
// deleted here or it would leak at each redraw.
void clear(QChart& chart) {
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    chart.legend()->hide();
}

// How the value axis counts.
enum class Values { Count, Percent };

// Puts `series` on the chart with `categories` below (turned upright when `upright`, so that
// many fit) and a value axis from 0 at the left.
void place(QChart& chart, QBarSeries* series, const QStringList& categories, double top,
           Values values, bool upright) {
    // The series joins the chart before attachAxis is called, which needs series and axis in the
    // same chart.
    chart.addSeries(series);
    auto* below = new QBarCategoryAxis;
    below->append(categories);
    below->setLabelsAngle(upright ? -90 : 0);
    below->setTruncateLabels(false);
    below->setGridLineVisible(false);
    chart.addAxis(below, Qt::AlignBottom);
    series->attachAxis(below);
    auto* left = new QValueAxis;
    switch (values) {
        case Values::Count: {
            // Whole numbers only: a step of a whole count, at most five of them.
            const auto most = std::max<std::int64_t>(1, std::int64_t(top + 0.5));
            // Both divisions round up: a top of 12 gives step 3, end 12 and five ticks from 0 to
            // 12; a top of 7 gives step 2 and end 8.
            const std::int64_t step = (most + 4) / 5;
            const std::int64_t end = (most + step - 1) / step * step;
            left->setRange(0, double(end));
            left->setTickCount(int(end / step) + 1);
            left->setLabelFormat(u"%d"_s);
            break;
        }
        case Values::Percent:
            left->setRange(0, 100);
            left->setTickCount(6);
            left->setLabelFormat(u"%d"_s);
            break;
    }
    chart.addAxis(left, Qt::AlignLeft);
    series->attachAxis(left);
}

// The days below the spend: a label on every `every`-th bar (the last always), so that a long
// period stays readable; the bars stand at 0, 1, 2 ...
void placeDays(QChart& chart, QBarSeries* series, const QStringList& days, double top) {
    chart.addSeries(series);
    auto* below = new QCategoryAxis;
    // 30 days give 39 / 10 = 3, so labels stand at bars 29, 26 and so on down to 2, ten in all. No
    // days give 0, but then the loop below never divides by it.
    const int every = int((days.size() + 9) / 10);
    for (int i = 0; i < days.size(); ++i) {
        if ((days.size() - 1 - i) % every == 0) {
            below->append(days.at(i), i);
        }
    }
    below->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Bars are centred on 0 to size - 1, so half a unit more at either end leaves room for the
    // outer two.
    below->setRange(-0.5, double(days.size()) - 0.5);
    below->setLabelsAngle(-90);
    below->setTruncateLabels(false);
    below->setGridLineVisible(false);
    chart.addAxis(below, Qt::AlignBottom);
    series->attachAxis(below);
    auto* left = new QValueAxis;
    // Without spend the range would be 0 to 0, so 1 stands in. applyNiceNumbers rounds the range
    // set here and must come after it.
    left->setRange(0, top > 0 ? top : 1);
    left->setLabelFormat(u"%.2f"_s);
    left->applyNiceNumbers();
    chart.addAxis(left, Qt::AlignLeft);
    series->attachAxis(left);
}

// The smallest round width (seconds) that is at least `wanted`.
std::int64_t roundWidth(std::int64_t wanted) {
    static constexpr std::array<std::int64_t, 14> kWidths = {1,  2,   5,   10,  15,  20,   30,
                                                             60, 120, 300, 600, 900, 1800, 3600};
    for (const std::int64_t width : kWidths) {
        if (width >= wanted) {
            return width;
        }
    }
    // Above an hour the width goes up to whole hours: 4000 gives 7599 / 3600 = 2, so 7200.
    return (wanted + 3599) / 3600 * 3600;
}

}  // namespace

void showSpendPerDay(QChart& chart, const std::vector<std::pair<std::int64_t, std::int64_t>>& days,
                     std::int64_t firstDay, std::int64_t lastDay) {
    clear(chart);
    chart.setTitle(u"每日花费（元）"_s);
    // Keeps the latest days: a lastDay of 500 moves a firstDay of 100 up to 381.
    firstDay = std::max(firstDay, lastDay - kMostDayBars + 1);
    auto* spend = new QBarSet(u"花费"_s);
    spend->setColor(kBarColour);
    QStringList categories;
    double top = 0;
    const QDate epoch(1970, 1, 1);
    auto next = days.begin();
    for (std::int64_t day = firstDay; day <= lastDay; ++day) {
        // `days` must be sorted by day, as `next` only moves forward. A day without an entry still
        // gets a bar of 0, which keeps bars and labels in step; an entry of 45000 units becomes
        // 4.5 yuan.
        while (next != days.end() && next->first < day) {
            ++next;
        }
        const double yuan =
            next != days.end() && next->first == day ? double(next->second) / double(10000) : 0.0;
        *spend << yuan;
        top = std::max(top, yuan);
        categories << epoch.addDays(day).toString(u"MM-dd"_s);
    }
    auto* series = new QBarSeries;
    series->append(spend);
    series->setBarWidth(0.8);
    placeDays(chart, series, categories, top);
}

std::vector<WaitBucket> waitBuckets(const WaitCounts& waits) {
    std::vector<WaitBucket> buckets;
    const auto p90 = waitPercentile(waits, 90);
    if (!p90) {
        return buckets;
    }
    // Adding kBuckets puts p90 below the last edge: a p90 of 38 gives 48 / 10 = 4, rounded to a
    // width of 5, so ten buckets cover 0 to 49 seconds and the last starts at 50.
    const std::int64_t width = roundWidth(std::max<std::int64_t>(1, (*p90 + kBuckets) / kBuckets));
    for (int i = 0; i < kBuckets; ++i) {
        buckets.push_back({statsWaitText(i * width), 0});
    }
    buckets.push_back({u"≥ "_s + statsWaitText(kBuckets * width), 0});
    for (const auto& [seconds, count] : waits) {
        // Waits of kBuckets * width or more all land at index kBuckets, the extra bucket.
        buckets[std::size_t(std::min<std::int64_t>(seconds / width, kBuckets))].count += count;
    }
    // The last bucket only when something is in it.
    if (buckets.back().count == 0) {
        buckets.pop_back();
    }
    return buckets;
}

void showWaitDistribution(QChart& chart, const WaitCounts& waits, const QString& title) {
    clear(chart);
    // Qt Charts lays out titles and axis labels as HTML: a project's title is the service's
    // text, shown as written.
    chart.setTitle(u"收到短信用时 · "_s + title.toHtmlEscaped());
    auto* numbers = new QBarSet(u"号码数"_s);
    numbers->setColor(kBarColour);
    QStringList categories;
    double top = 0;
    for (const WaitBucket& bucket : waitBuckets(waits)) {
        *numbers << double(bucket.count);
        top = std::max(top, double(bucket.count));
        categories << bucket.label;
    }
    auto* series = new QBarSeries;
    series->append(numbers);
    series->setBarWidth(0.9);
    place(chart, series, categories, top, Values::Count, true);
}

void showSuccessRates(QChart& chart, const std::vector<ProjectStats>& projects,
                      const std::string& chosenId) {
    clear(chart);
    chart.setTitle(u"各项目成功率（%）"_s);
    auto* rates = new QBarSet(u"成功率"_s);
    rates->setColor(kBarColour);
    QStringList categories;
    for (const ProjectStats& p : projects) {
        *rates << p.successRate() * 100;
        if (p.projectId == chosenId) {
            // This project's label is not in `categories` yet, so its size is the index of the bar
            // just added.
            rates->setBarSelected(int(categories.size()), true);
        }
        const std::string& name = p.projectTitle.empty() ? p.projectId : p.projectTitle;
        categories << QString::fromUtf8(name.data(), qsizetype(name.size())).toHtmlEscaped();
    }
    rates->setSelectedColor(kChosenColour);
    auto* series = new QBarSeries;
    series->append(rates);
    series->setBarWidth(0.7);
    place(chart, series, categories, 100, Values::Percent, categories.size() > 4);
}

}  // namespace vorpa
