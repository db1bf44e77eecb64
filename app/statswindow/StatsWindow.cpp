/*
 * Shows rental statistics as a sortable table, a summary line and three charts, fed by reads
 * through one HistoryReader. A new period, date or account, the showing of the window, or a change
 * the follower finds starts readStats; its answer goes to showStats, which fills the table and
 * calls readCharts. Choosing a row only redraws the charts, from the figures held in stats_ and
 * one more read for the daily spend. Reads of figures are numbered, and an answer overtaken by a
 * newer read is dropped. An empty chosen_ stands for all projects.
 */
#include "app/statswindow/StatsWindow.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/historywindow/HistoryFollower.h"
#include "app/historywindow/HistoryReader.h"
#include "app/historywindow/ReadInBackground.h"
#include "app/statswindow/StatsCharts.h"
#include "app/widgets/Clipboard.h"
#include "app/widgets/CsvSaveDialog.h"
#include "app/widgets/PlainToolTip.h"
#include "app/widgets/RowTable.h"
#include "history/HistoryPrice.h"
#include "history/HistoryStore.h"
#include "util/AtomicFile.h"

using namespace Qt::Literals::StringLiterals;

namespace vorpa {
namespace {

constexpr std::int64_t kMsPerDay = 24LL * 60 * 60 * 1000;
// The item data that holds a row's project ID (in its first column).
constexpr int kProjectIdRole = Qt::UserRole + 1;
constexpr int kSortRole = Qt::UserRole;

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QChartView* chartView(QChart*& chart, const QString& name, QWidget* parent) {
    chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(260, 220);
    return view;
}

// "全部项目：租用 12，收到短信 9（75%），中位时间 0:38，花费 4.50 元，每码 0.50 元".
QString summaryOf(const ProjectStats& all) {
    QString text = u"全部项目：租用 %1，收到短信 %2（%3%）"_s.arg(all.rentals)
                       .arg(all.codes)
                       .arg(qRound(all.successRate() * 100));
    // The median and the cost per code are optional; a missing one drops its whole phrase, where
    // the table would show a dash.
    if (const auto median = all.medianSeconds()) {
        text += u"，中位时间 "_s + statsWaitText(*median);
    }
    text += u"，花费 "_s + QString::fromStdString(formatPrice(all.spentUnits)) + u" 元"_s;
    if (const auto cost = all.costPerCodeUnits()) {
        text += u"，每码 "_s + QString::fromStdString(formatPrice(*cost)) + u" 元"_s;
    }
    return text;
}

}  // namespace

// The reader is made before the body runs because the follower takes a reference to it. The
// follower comes after the rows and the table, which its callbacks read and fill.
StatsWindow::StatsWindow(StatsWindowOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window),
      clock_(options.clock),
      reader_(std::make_unique<HistoryReader>(options.path)) {
    setObjectName(QStringLiteral("窗口_统计"));
    setWindowTitle(u"统计 - Vorpa 短信接码"_s);
    resize(1000, 680);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(createFilterRow());
    layout->addWidget(createTable(), 2);
    layout->addWidget(createCharts(), 3);
    layout->addLayout(createFooterRow());

    follower_ = new HistoryFollower(
        *this, *reader_, options.changeCheckMs, [this] { readStats(); },
        [this](HistoryFollower::Change change) {
            // The first look needs no reading here, as showEvent reads accounts and figures
            // itself.
            if (!change.firstLook) {
                readAccounts();
                readStats();
            }
        });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

// The reader goes first: no job of it runs once the window starts going away.
StatsWindow::~StatsWindow() {
    reader_.reset();
}

// The period and the account.
QLayout* StatsWindow::createFilterRow() {
    auto* row = new QHBoxLayout;
    periodBox_ = new QComboBox(this);
    periodBox_->setObjectName(QStringLiteral("组合框_时段"));
    periodBox_->addItem(u"今天"_s, int(StatsPeriod::Today));
    periodBox_->addItem(u"最近 7 天"_s, int(StatsPeriod::Days7));
    periodBox_->addItem(u"最近 30 天"_s, int(StatsPeriod::Days30));
    periodBox_->addItem(u"全部"_s, int(StatsPeriod::All));
    periodBox_->addItem(u"自定义"_s, int(StatsPeriod::Range));
    periodBox_->setCurrentIndex(periodBox_->findData(int(StatsPeriod::Days30)));
    row->addWidget(periodBox_);

    const QDate today = clock_.today();
    fromDate_ = new QDateEdit(today.addDays(-29), this);
    fromDate_->setObjectName(QStringLiteral("日期框_起"));
    auto* until = new QLabel(u"至"_s, this);
    until->setObjectName(QStringLiteral("标签_至"));
    toDate_ = new QDateEdit(today, this);
    toDate_->setObjectName(QStringLiteral("日期框_止"));
    for (QDateEdit* date : {fromDate_, toDate_}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setEnabled(false);
        connect(date, &QDateEdit::dateChanged, this, [this] {
            // Outside the custom period the dates do not enter the filter, so a change to them
            // needs no read.
            if (periodBox_->currentData().toInt() == int(StatsPeriod::Range)) {
                readStats();
            }
        });
    }
    row->addWidget(fromDate_);
    row->addWidget(until);
    row->addWidget(toDate_);

    accountBox_ = new QComboBox(this);
    accountBox_->setObjectName(QStringLiteral("组合框_帐号"));
    // The empty data stands for all accounts in the filter; readAccounts relies on this entry
    // being at index 0.
    accountBox_->addItem(u"全部帐号"_s, QString());
    accountBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(accountBox_);
    row->addStretch(1);

    // activated fires on a user's choice and not on setCurrentIndex, so setting a box from code
    // starts no read.
    connect(periodBox_, &QComboBox::activated, this, [this] {
        const bool range = periodBox_->currentData().toInt() == int(StatsPeriod::Range);
        fromDate_->setEnabled(range);
        toDate_->setEnabled(range);
        readStats();
    });
    connect(accountBox_, &QComboBox::activated, this, &StatsWindow::readStats);
    return row;
}

QTableView* StatsWindow::createTable() {
    model_ = new QStandardItemModel(0, int(StatsColumn::Count), this);
    model_->setHorizontalHeaderLabels(statsColumnTitles());
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    // Sorting goes by the stored key and not by the text, under which 9 would come after 12.
    sorted_->setSortRole(kSortRole);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("表格_统计"));
    table_->setModel(sorted_);
    setUpRowTable(*table_);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSortingEnabled(true);
    table_->sortByColumn(int(StatsColumn::Rentals), Qt::DescendingOrder);
    table_->horizontalHeader()->setSectionResizeMode(int(StatsColumn::Project),
                                                     QHeaderView::Stretch);
    // setModel gives the view a new selection model, so this connection must come after it.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &StatsWindow::chooseFromTable);
    auto* copy = new QShortcut(QKeySequence::Copy, table_);
    copy->setContext(Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &StatsWindow::copyTable);
    return table_;
}

QWidget* StatsWindow::createCharts() {
    auto* charts = new QWidget(this);
    charts->setObjectName(QStringLiteral("区域_图表"));
    auto* row = new QHBoxLayout(charts);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(chartView(spendChart_, QStringLiteral("图表_每日花费"), charts), 3);
    row->addWidget(chartView(waitChart_, QStringLiteral("图表_用时分布"), charts), 2);
    row->addWidget(chartView(rateChart_, QStringLiteral("图表_成功率"), charts), 2);
    return charts;
}

// The sum of all projects, the last message, copying and the export.
QLayout* StatsWindow::createFooterRow() {
    auto* row = new QHBoxLayout;
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("标签_合计"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    row->addWidget(summary_, 1);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("标签_提示"));
    message_->setTextFormat(Qt::PlainText);
    row->addWidget(message_);
    auto* copyButton = new QPushButton(u"复制表格"_s, this);
    copyButton->setObjectName(QStringLiteral("按钮_复制表格"));
    connect(copyButton, &QPushButton::clicked, this, &StatsWindow::copyTable);
    row->addWidget(copyButton);
    exportButton_ = new QPushButton(u"导出 CSV…"_s, this);
    exportButton_->setObjectName(QStringLiteral("按钮_导出"));
    connect(exportButton_, &QPushButton::clicked, this, &StatsWindow::chooseExportFile);
    row->addWidget(exportButton_);
    return row;
}

// Takes the boxes and the clock as they are at the moment of the call, so a window left open past
// midnight moves on to the new day with its next read.
StatsFilter StatsWindow::currentFilter() const {
    return statsFilterFor(StatsPeriod(periodBox_->currentData().toInt()), clock_.today(),
                          fromDate_->date(), toDate_->date(),
                          accountBox_->currentData().toString());
}

// setCurrentIndex emits no activated, so it is emitted here by hand; that runs the handler which
// enables or disables the date fields and reads the figures.
void StatsWindow::choosePeriod(StatsPeriod period) {
    periodBox_->setCurrentIndex(periodBox_->findData(int(period)));
    Q_EMIT periodBox_->activated(periodBox_->currentIndex());
}

// Each showing reads afresh, because the follower stands still while the window is hidden.
void StatsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    read_ = true;
    readAccounts();
    readStats();
    follower_->start();
}

void StatsWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follower_->stop();
}

void StatsWindow::recorded() {
    follower_->recorded();
}

// Asks for the figures of the current filter. If call 6 is made before the answer to call 5
// arrives, statsRead_ is already 6 by then and the answer to 5 is dropped.
void StatsWindow::readStats() {
    // The stamp is looked at before the figures are read, so that a record made after this read
    // is a change the checks find, and this read's own records are not.
    follower_->check();
    const std::uint64_t read = ++statsRead_;
    // The filter is captured by value as the job is handed over, so the job itself touches no
    // widget. A null store gives empty statistics, which empty the table.
    readInBackground(
        *reader_, this,
        [filter = currentFilter()](HistoryStore* store) {
            return store != nullptr ? store->stats(filter) : HistoryStats{};
        },
        [this, read](HistoryStats stats) {
            if (read == statsRead_) {
                showStats(std::move(stats));
            }
        });
}

void StatsWindow::readAccounts() {
    readInBackground(
        *reader_, this,
        [](HistoryStore* store) {
            return store != nullptr ? store->accounts() : std::vector<std::string>{};
        },
        [this](std::vector<std::string> accounts) {
            const QString chosen = accountBox_->currentData().toString();
            const QSignalBlocker quiet(accountBox_);
            // Index 0, the entry for all accounts, stays; the others are removed from the end.
            while (accountBox_->count() > 1) {
                accountBox_->removeItem(accountBox_->count() - 1);
            }
            for (const std::string& account : accounts) {
                accountBox_->addItem(utf8(account), utf8(account));
            }
            // A chosen account absent from the new list is put back, as dropping it would silently
            // switch the filter to all accounts.
            if (!chosen.isEmpty() && accountBox_->findData(chosen) < 0) {
                accountBox_->addItem(chosen, chosen);
            }
            accountBox_->setCurrentIndex(std::max(accountBox_->findData(chosen), 0));
        });
}

// Takes over new figures and rebuilds the table around the same choice. stats_ must be replaced
// first, since the table, the summary and the charts are all filled from it.
void StatsWindow::showStats(HistoryStats stats) {
    stats_ = std::move(stats);
    const auto still =
        std::find_if(stats_.projects.begin(), stats_.projects.end(),
                     [this](const ProjectStats& p) { return p.projectId == chosen_; });
    // The chosen project can be absent under a new period or account; the charts then go back to
    // all projects.
    if (still == stats_.projects.end()) {
        chosen_.clear();
    }
    {
        // Removing and selecting rows would otherwise run chooseFromTable, which could clear
        // chosen_ midway and start chart reads of its own. readCharts at the end covers it once.
        const QSignalBlocker quiet(table_->selectionModel());
        model_->removeRows(0, model_->rowCount());
        for (const ProjectStats& p : stats_.projects) {
            QList<QStandardItem*> items;
            for (int c = 0; c < int(StatsColumn::Count); ++c) {
                const StatsCell cell = statsCell(p, StatsColumn(c));
                auto* item = new QStandardItem(cell.text);
                item->setData(cell.sortKey, kSortRole);
                item->setToolTip(plainToolTip(cell.text));  // a title as written
                if (c >= int(StatsColumn::Rentals)) {
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                }
                items << item;
            }
            items.front()->setData(utf8(p.projectId), kProjectIdRole);
            model_->appendRow(items);
        }
        table_->clearSelection();
        // Rows are looked up through the proxy, whose order differs from the model's, and by ID,
        // because positions change with sorting and refilling.
        for (int row = 0; row < sorted_->rowCount(); ++row) {
            if (sorted_->index(row, 0).data(kProjectIdRole).toString() == utf8(chosen_) &&
                !chosen_.empty()) {
                table_->selectRow(row);
            }
        }
    }
    summary_->setText(summaryOf(stats_.all));
    Q_EMIT statsShown();
    readCharts();
}

// selectedRows gives the index in column 0, the column that carries the project ID. No selection
// means all projects.
void StatsWindow::chooseFromTable() {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    chosen_ =
        rows.isEmpty() ? std::string() : rows.front().data(kProjectIdRole).toString().toStdString();
    readCharts();
}

// The charts of the chosen project (or of all): its spend per day is read, its waits and the
// success rates are at hand.
void StatsWindow::readCharts() {
    StatsFilter filter = currentFilter();
    filter.projectId = chosen_;
    // Points into stats_, so it is used only within this call and not captured below: showStats
    // may replace stats_ before the answer comes.
    const ProjectStats* chosen = &stats_.all;
    for (const ProjectStats& p : stats_.projects) {
        if (p.projectId == chosen_) {
            chosen = &p;
        }
    }
    const QString name =
        chosen_.empty()
            ? u"全部项目"_s
            : utf8(chosen->projectTitle.empty() ? chosen->projectId : chosen->projectTitle);
    showWaitDistribution(*waitChart_, chosen->waits, name);
    showSuccessRates(*rateChart_, stats_.projects, chosen_);
    const std::uint64_t read = ++chartsRead_;
    // Days of the spend chart are local days.
    const std::int64_t offset = clock_.localOffsetMs();
    // The query and the day numbers below use one captured offset, so both cut the days at the
    // same midnight.
    readInBackground(
        *reader_, this,
        [filter, offset](HistoryStore* store) {
            return store != nullptr ? store->spendByDay(filter, offset)
                                    : std::vector<std::pair<std::int64_t, std::int64_t>>{};
        },
        [this, read, filter, offset](std::vector<std::pair<std::int64_t, std::int64_t>> days) {
            if (read != chartsRead_) {
                return;
            }
            // Gives the local day number since 1970: with an offset of 8 hours, local midnight of
            // 2 January 1970 is 57600000 ms, and adding 28800000 makes 86400000, day 1.
            const std::int64_t today = (clock_.wallMs() + offset) / kMsPerDay;
            // A sinceMs of 0 means no lower bound: the chart then starts at the first day with
            // spend, or today when there is none.
            std::int64_t first = filter.sinceMs != 0 ? (filter.sinceMs + offset) / kMsPerDay
                                 : days.empty()      ? today
                                                     : days.front().first;
            // untilMs is the midnight after the last day, so 1 ms comes off first; otherwise the
            // chart would gain an extra day. Without a bound it ends today, or at `first` if that
            // lies later.
            std::int64_t last = filter.untilMs != 0 ? (filter.untilMs - 1 + offset) / kMsPerDay
                                                    : std::max(today, first);
            showSpendPerDay(*spendChart_, days, first, last);
            Q_EMIT chartsShown();
        });
}

// Copies the projects in the order the table shows them. The model holds only cells, so each row's
// ID leads back to its ProjectStats. The result tells whether the clipboard took the text.
bool StatsWindow::copyTable() {
    std::vector<ProjectStats> shown;
    for (int row = 0; row < sorted_->rowCount(); ++row) {
        const std::string id = sorted_->index(row, 0).data(kProjectIdRole).toString().toStdString();
        for (const ProjectStats& p : stats_.projects) {
            if (p.projectId == id) {
                shown.push_back(p);
            }
        }
    }
    if (!putOnClipboard(statsTableText(shown))) {
        say(u"复制失败"_s);
        return false;
    }
    say(u"已复制表格"_s);
    return true;
}

void StatsWindow::chooseExportFile() {
    openCsvSaveDialog(this, u"统计"_s, clock_.today(),
                      [this](const QString& path) { exportTo(path); });
}

// Saves the figures held in stats_, in their own order and not in the table's sorting. The button
// stays off until the answer arrives, which turns it on again after a failure too.
void StatsWindow::exportTo(const QString& path) {
    exportButton_->setEnabled(false);
    say(u"正在导出…"_s);
    readInBackground(
        *reader_, this,
        [csv = statsTableCsv(stats_.projects), path](HistoryStore*) {
            // The CSV text was made when the job was handed over, so figures arriving meanwhile do
            // not change the file. The store goes unused, so the export also works when there is
            // none.
            return replaceFile(QFile::encodeName(path).toStdString(), csv,
                               {.createMode = 0600, .keep = std::nullopt});
        },
        [this, path](std::error_code error) {
            exportButton_->setEnabled(true);
            say(error ? u"导出失败："_s + QString::fromLocal8Bit(error.message())
                      : u"已导出到 "_s + QDir::toNativeSeparators(path));
            Q_EMIT exportFinished(!error);
        });
}

void StatsWindow::say(const QString& text) {
    message_->setText(text);
}

}  // namespace vorpa
