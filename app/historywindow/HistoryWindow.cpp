/*
 * Ties the filter controls, the table, the footer and the export to one reader, so that queries
 * run off the window's thread. The controls are gathered by currentFilter() and put in force by
 * applyFilter(), which restarts the model and the totals; refreshAll() reads again under the
 * filter already in force. The first show applies the filter, later ones refresh, and the follower
 * asks for further refreshes while the window shows. The totals and the export take their filter
 * from the model, so they match the table and not a text still being typed.
 */
#include "app/historywindow/HistoryWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/historywindow/HistoryCells.h"
#include "app/historywindow/HistoryCsv.h"
#include "app/historywindow/HistoryFollower.h"
#include "app/historywindow/HistoryFooter.h"
#include "app/historywindow/HistoryReader.h"
#include "app/historywindow/HistoryTableModel.h"
#include "app/historywindow/ReadInBackground.h"
#include "app/widgets/Clipboard.h"
#include "app/widgets/CsvSaveDialog.h"
#include "app/widgets/PlainToolTip.h"
#include "app/widgets/RowTable.h"

using namespace Qt::Literals::StringLiterals;

namespace vorpa {
namespace {

// The project filter's first item: no project chosen.
constexpr int kAllProjects = 0;
constexpr int kDefaultDays = 30;

}  // namespace

HistoryWindow::HistoryWindow(HistoryWindowOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window),
      clock_(options.clock),
      reader_(std::make_unique<HistoryReader>(options.path)) {
    setObjectName(QStringLiteral("窗口_历史记录"));
    setWindowTitle(u"历史记录 - Vorpa 短信接码"_s);
    resize(980, 600);
    // Made before the controls, since createTable() hands it to the view.
    model_ = new HistoryTableModel(*reader_, this);
    createControls(QString::fromStdString(options.notice));

    // The filter box's handlers already refer to this timer, but they run on later edits only, so
    // it may be made after the controls.
    typingPause_ = new QTimer(this);
    typingPause_->setSingleShot(true);
    typingPause_->setInterval(kTypingPauseMs);
    connect(typingPause_, &QTimer::timeout, this, &HistoryWindow::applyFilter);
    follower_ = new HistoryFollower(
        *this, *reader_, options.changeCheckMs, [this] { refreshAll(); },
        [this](HistoryFollower::Change change) {
            // The first look only notes where the file stands: it comes before the first rows.
            if (change.fileThere && model_->pagesRead() > 0) {
                refreshAll();
            }
        });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

// The reader goes first: no job of it runs once the window starts going away.
HistoryWindow::~HistoryWindow() {
    // Waits for the running job and joins the thread. The model and the follower keep references
    // to the reader; as children they are deleted after this, by the base class.
    reader_.reset();
}

void HistoryWindow::createControls(const QString& notice) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(createNotice(notice));
    layout->addLayout(createFilterRow());
    layout->addWidget(createTable(), 1);
    createRowMenu();
    layout->addLayout(createFooterRow());
    // Connected last: the widgets exist and hold their first values by now, so filling them starts
    // no read.
    connectFilters();
    connectTable();
}

QLabel* HistoryWindow::createNotice(const QString& notice) {
    auto* noticeLabel = new QLabel(notice, this);
    noticeLabel->setObjectName(QStringLiteral("标签_说明"));
    noticeLabel->setTextFormat(Qt::PlainText);
    noticeLabel->setWordWrap(true);
    noticeLabel->setVisible(!notice.isEmpty());
    return noticeLabel;
}

// The filter text, the project and the dates.
QLayout* HistoryWindow::createFilterRow() {
    auto* filters = new QHBoxLayout;
    filterBox_ = new QLineEdit(this);
    filterBox_->setObjectName(QStringLiteral("编辑框_筛选"));
    filterBox_->setPlaceholderText(u"筛选：号码、项目、验证码或短信内容"_s);
    filterBox_->setClearButtonEnabled(true);
    filters->addWidget(filterBox_, 3);

    projectBox_ = new QComboBox(this);
    projectBox_->setObjectName(QStringLiteral("组合框_项目"));
    // The empty data is what currentFilter() hands on as an empty projectId.
    projectBox_->addItem(u"全部项目"_s, QString());
    projectBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    projectBox_->setMinimumContentsLength(10);
    filters->addWidget(projectBox_, 1);

    dateBox_ = new QCheckBox(u"日期"_s, this);
    dateBox_->setObjectName(QStringLiteral("选择框_日期"));
    filters->addWidget(dateBox_);
    const QDate today = clock_.today();
    // Today counts as one of the days: with 30 days and today 2026-05-30 this goes back 29 and
    // gives 2026-05-01.
    fromDate_ = new QDateEdit(today.addDays(1 - kDefaultDays), this);
    fromDate_->setObjectName(QStringLiteral("日期框_起"));
    auto* until = new QLabel(u"至"_s, this);
    until->setObjectName(QStringLiteral("标签_至"));
    toDate_ = new QDateEdit(today, this);
    toDate_->setObjectName(QStringLiteral("日期框_止"));
    for (QDateEdit* date : {fromDate_, toDate_}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Off until the date box is ticked, as the dates do not count before that.
        date->setEnabled(false);
    }
    filters->addWidget(fromDate_);
    filters->addWidget(until);
    filters->addWidget(toDate_);
    return filters;
}

QTableView* HistoryWindow::createTable() {
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("表格_历史记录"));
    table_->setModel(model_);
    setUpRowTable(*table_);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = table_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The SMS column takes whatever width the others leave, so it gets none of its own below.
    header->setSectionResizeMode(int(HistoryColumn::Sms), QHeaderView::Stretch);
    const QFontMetrics metrics = table_->fontMetrics();
    // Widths are measured from sample texts in the table's own font, so they follow its size.
    table_->setColumnWidth(int(HistoryColumn::Time),
                           metrics.horizontalAdvance(QStringLiteral("2026-12-31 23:59:59")) + 16);
    table_->setColumnWidth(int(HistoryColumn::Project),
                           metrics.horizontalAdvance(u"项目名称项目名"_s));
    table_->setColumnWidth(int(HistoryColumn::Number),
                           metrics.horizontalAdvance(QStringLiteral("13800138000")) + 16);
    table_->setColumnWidth(int(HistoryColumn::Code),
                           metrics.horizontalAdvance(QStringLiteral("12345678")) + 16);
    // Wide enough for the usual outcomes; longer ones (a refusal's message) show in full as
    // the cell's tooltip.
    table_->setColumnWidth(int(HistoryColumn::Outcome),
                           metrics.horizontalAdvance(u"已转帐 100.00 元给 vorpa2"_s) + 16);
    return table_;
}

// The actions copy from the table's current row at the time they are triggered, so
// showContextMenu() makes the clicked row current first. It also finds them by position: number,
// code, SMS. A change of order here must be made there too.
void HistoryWindow::createRowMenu() {
    rowMenu_ = new QMenu(this);
    rowMenu_->setObjectName(QStringLiteral("菜单_历史记录"));
    QAction* copyNumberAction = rowMenu_->addAction(u"复制号码"_s);
    copyNumberAction->setObjectName(QStringLiteral("菜单项_复制号码"));
    QAction* copyCodeAction = rowMenu_->addAction(u"复制验证码"_s);
    copyCodeAction->setObjectName(QStringLiteral("菜单项_复制验证码"));
    QAction* copySmsAction = rowMenu_->addAction(u"复制短信"_s);
    copySmsAction->setObjectName(QStringLiteral("菜单项_复制短信"));
    connect(copyNumberAction, &QAction::triggered, this,
            [this] { copyNumber(table_->currentIndex().row()); });
    connect(copyCodeAction, &QAction::triggered, this,
            [this] { copyCode(table_->currentIndex().row()); });
    connect(copySmsAction, &QAction::triggered, this,
            [this] { copyCell(table_->currentIndex().row(), int(HistoryColumn::Sms), u"短信"_s); });
}

// The totals, the last message and the export.
QLayout* HistoryWindow::createFooterRow() {
    auto* footerRow = new QHBoxLayout;
    footer_ = new QLabel(this);
    footer_->setObjectName(QStringLiteral("标签_合计"));
    footer_->setTextFormat(Qt::PlainText);
    footer_->setWordWrap(true);
    footerRow->addWidget(footer_, 1);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("标签_提示"));
    message_->setTextFormat(Qt::PlainText);
    footerRow->addWidget(message_);
    exportButton_ = new QPushButton(u"导出 CSV…"_s, this);
    exportButton_->setObjectName(QStringLiteral("按钮_导出"));
    connect(exportButton_, &QPushButton::clicked, this, &HistoryWindow::chooseExportFile);
    footerRow->addWidget(exportButton_);
    return footerRow;
}

// A change of the filter reads the rows again; typing waits for a pause first.
void HistoryWindow::connectFilters() {
    // Starting a running timer sets it back, so the pause is counted from the last change and a
    // word typed quickly is one read.
    connect(filterBox_, &QLineEdit::textChanged, this, [this] { typingPause_->start(); });
    connect(filterBox_, &QLineEdit::returnPressed, this, [this] {
        typingPause_->stop();
        applyFilter();
    });
    // The activated signal comes from the user's choice alone, not from readProjects() setting the
    // index.
    connect(projectBox_, &QComboBox::activated, this, &HistoryWindow::applyFilter);
    connect(dateBox_, &QCheckBox::toggled, this, [this](bool on) {
        fromDate_->setEnabled(on);
        toDate_->setEnabled(on);
        applyFilter();
    });
    connect(fromDate_, &QDateEdit::dateChanged, this, [this] {
        if (dateBox_->isChecked()) {
            applyFilter();
        }
    });
    connect(toDate_, &QDateEdit::dateChanged, this, [this] {
        if (dateBox_->isChecked()) {
            applyFilter();
        }
    });
}

// The context menu, a double click and Ctrl+C copy from the table.
void HistoryWindow::connectTable() {
    connect(table_, &QWidget::customContextMenuRequested, this, &HistoryWindow::showContextMenu);
    connect(table_, &QAbstractItemView::doubleClicked, this, &HistoryWindow::onDoubleClicked);
    auto* copy = new QShortcut(QKeySequence::Copy, table_);
    // Works only while the table itself has the focus, so Ctrl+C in the filter box still copies
    // the text there.
    copy->setContext(Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &HistoryWindow::copyCurrentCell);
}

HistoryFilter HistoryWindow::currentFilter() const {
    HistoryFilter filter;
    filter.text = filterBox_->text().trimmed().toStdString();
    filter.projectId = projectBox_->currentData().toString().toStdString();
    if (dateBox_->isChecked()) {
        QDate from = fromDate_->date();
        QDate to = toDate_->date();
        // Dates entered the wrong way round are taken as the same span rather than as one that
        // selects nothing.
        if (from > to) {
            std::swap(from, to);
        }
        filter.sinceMs = QDateTime(from, QTime(0, 0)).toMSecsSinceEpoch();
        // Midnight after the last day, so that day is covered whole: 2026-05-01 to 2026-05-01
        // spans the midnights of 1 and 2 May. A calendar day is added, not 24 hours, which also
        // fits days on which the clock changes.
        filter.untilMs = QDateTime(to.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    }
    return filter;
}

void HistoryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The rows are read from the first show on, not at construction. A later show only refreshes,
    // which keeps the loaded rows and the user's place among them.
    if (!filtered_) {
        filtered_ = true;
        readProjects();
        applyFilter();
    } else {
        refreshAll();
    }
    follower_->start();
}

void HistoryWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follower_->stop();
}

void HistoryWindow::recorded() {
    follower_->recorded();
}

void HistoryWindow::applyFilter() {
    typingPause_->stop();
    // Posted before the rows are read, and jobs run in that order. A record made between the two
    // leaves a newer stamp for the next check, which costs one refresh too many; the other way
    // round it could be missed.
    follower_->check();
    model_->setFilter(currentFilter());
    // After setFilter(), because the totals are read for the model's filter.
    readTotals();
}

// Leaves the controls alone: a text whose typing pause is not over is not applied here.
void HistoryWindow::refreshAll() {
    follower_->check();
    model_->refresh();
    readTotals();
    readProjects();
}

void HistoryWindow::readTotals() {
    // Numbers the reads so that only the latest answer is shown. If the filter changes twice while
    // a read runs, answers 1 and 2 find totalsRead_ at 3 and are dropped.
    const std::uint64_t read = ++totalsRead_;
    struct Totals {
        std::int64_t rows = 0;
        std::vector<ProjectTotals> projects;
    };
    readInBackground(
        *reader_, this,
        [filter = model_->filter()](HistoryStore* store) {
            // Without a store these stay zero and the footer reports 0 rows.
            Totals totals;
            if (store != nullptr) {
                totals.rows = store->count(filter);
                totals.projects = store->totals(filter);
            }
            return totals;
        },
        [this, read](Totals totals) {
            if (read != totalsRead_) {
                return;
            }
            const HistoryFooterText footer = historyFooter(totals.rows, totals.projects);
            footer_->setText(footer.line);
            footer_->setToolTip(plainToolTip(footer.details));  // project titles as written
            Q_EMIT totalsShown();
        });
}

void HistoryWindow::readProjects() {
    readInBackground(
        *reader_, this,
        [](HistoryStore* store) {
            return store != nullptr ? store->projects() : std::vector<ProjectTotals>{};
        },
        [this](std::vector<ProjectTotals> projects) {
            // Taken when the answer arrives, not when the read was posted, so a project picked in
            // between is kept.
            const QString chosen = projectBox_->currentData().toString();
            // Emptying and refilling the box moves its current index; the blocker keeps the box
            // from signalling that as a change.
            const QSignalBlocker quiet(projectBox_);
            // Removes from the end down to the first item, which stands for all projects and
            // stays.
            while (projectBox_->count() > kAllProjects + 1) {
                projectBox_->removeItem(projectBox_->count() - 1);
            }
            for (const ProjectTotals& project : projects) {
                const QString id = QString::fromStdString(project.projectId);
                const QString title = QString::fromStdString(project.projectTitle);
                projectBox_->addItem(
                    title.isEmpty() ? id : title + QStringLiteral(" (") + id + QLatin1Char(')'),
                    id);
            }
            const int again = projectBox_->findData(chosen);
            // A project no longer on record stays chosen until the user picks another.
            if (again < 0 && !chosen.isEmpty()) {
                projectBox_->addItem(chosen, chosen);
            }
            // Searched anew, since the chosen project may just have been added back. If nothing is
            // found, the -1 becomes the first item.
            projectBox_->setCurrentIndex(std::max(projectBox_->findData(chosen), kAllProjects));
        });
}

void HistoryWindow::say(const QString& message) {
    message_->setText(message);
}

// Returns true only when the value reached the clipboard; the other outcomes either leave a
// message in the footer or, for a row that is not there, do nothing. copyCurrentCell() relies on
// the result to try another column.
bool HistoryWindow::copyCell(int row, int column, const QString& what) {
    const HistoryRow* shown = model_->rowAt(row);
    if (shown == nullptr) {
        return false;
    }
    const QString value = historyCell(*shown, static_cast<HistoryColumn>(column));
    if (value.isEmpty()) {
        say(u"这一行没有"_s + what);
        return false;
    }
    if (!putOnClipboard(value)) {
        say(u"复制失败"_s);
        return false;
    }
    // The message repeats a short value, as in "已复制号码 13800138000", but not an SMS, which could be
    // long and hold line breaks.
    say(u"已复制"_s + what +
        (column == int(HistoryColumn::Sms) ? QString() : QLatin1Char(' ') + value));
    return true;
}

bool HistoryWindow::copyNumber(int row) {
    return copyCell(row, int(HistoryColumn::Number), u"号码"_s);
}

bool HistoryWindow::copyCode(int row) {
    return copyCell(row, int(HistoryColumn::Code), u"验证码"_s);
}

void HistoryWindow::copyCurrentCell() {
    const QModelIndex current = table_->currentIndex();
    // With no current cell the row and column are -1: the default case is taken, and both copies
    // return at the missing row without a message.
    switch (static_cast<HistoryColumn>(current.column())) {
        case HistoryColumn::Code:
            copyCode(current.row());
            break;
        case HistoryColumn::Sms:
            copyCell(current.row(), current.column(), u"短信"_s);
            break;
        default:
            // The number is what a row is about; a row without one offers its code.
            if (!copyNumber(current.row())) {
                copyCode(current.row());
            }
            break;
    }
}

void HistoryWindow::onDoubleClicked(const QModelIndex& index) {
    switch (static_cast<HistoryColumn>(index.column())) {
        case HistoryColumn::Code:
            copyCode(index.row());
            break;
        case HistoryColumn::Number:
            copyNumber(index.row());
            break;
        case HistoryColumn::Sms:
            copyCell(index.row(), index.column(), u"短信"_s);
            break;
        // Other columns do nothing here, unlike Ctrl+C, which falls back to the number.
        default:
            break;
    }
}

void HistoryWindow::showContextMenu(const QPoint& at) {
    const QModelIndex index = table_->indexAt(at);
    // Below the last row the index is invalid and its row -1, so there is no row and no menu.
    const HistoryRow* row = model_->rowAt(index.row());
    if (row == nullptr) {
        return;
    }
    // The menu's actions read the current index when triggered, so the row under the pointer has
    // to be current before the menu opens.
    table_->setCurrentIndex(index);
    const QList<QAction*> actions = rowMenu_->actions();
    // By position, in the order createRowMenu() added them. An action whose value the row lacks is
    // greyed out.
    actions.at(0)->setEnabled(!row->number.empty());
    actions.at(1)->setEnabled(!row->code.empty());
    actions.at(2)->setEnabled(!row->sms.empty());
    // The point is in the viewport's coordinates, as indexAt() above takes it; mapping it from the
    // table would be off by the header's height.
    rowMenu_->popup(table_->viewport()->mapToGlobal(at));
}

void HistoryWindow::chooseExportFile() {
    openCsvSaveDialog(this, u"历史记录"_s, clock_.today(),
                      [this](const QString& path) { exportTo(path); });
}

void HistoryWindow::exportTo(const QString& path) {
    // Off until the answer comes, so a second click cannot queue another export meanwhile.
    exportButton_->setEnabled(false);
    say(u"正在导出…"_s);
    readInBackground(
        *reader_, this,
        [filter = model_->filter(), path](HistoryStore* store) {
            return exportHistoryCsv(store, filter, path);
        },
        [this, path](CsvExport result) {
            exportButton_->setEnabled(true);
            say(result.ok ? u"已导出 %1 条记录到 %2"_s.arg(result.rows)
                                .arg(QDir::toNativeSeparators(path))
                          : u"导出失败："_s + result.error);
            Q_EMIT exportFinished(result.ok);
        });
}

}  // namespace vorpa
