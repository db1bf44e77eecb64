#pragma once

// The statistics window: per project, over a period and for an account, the rentals, codes,
// success rate, wait for the SMS, spend and cost per code (history/HistoryStats.h) in a
// sortable table; below it the spend per day, the distribution of the waits and the success
// rate per project as charts. Choosing a project in the table shows its charts. The table can
// be copied and exported as CSV. Everything is read on a thread of its own (HistoryReader), and
// new records come in as in the history window: at once for this client's own, within a change
// check's interval for other programs'.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/statswindow/StatsRows.h"
#include "app/widgets/WindowClock.h"
#include "history/HistoryStats.h"

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLayout;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace vorpa {

class HistoryFollower;
class HistoryReader;

struct StatsWindowOptions {
    std::string path;  // the history file (empty: there is none)
    int changeCheckMs = 2000;
    // The program's clock (where today and the periods end); it outlives the window. Null: the
    // system's.
    const Clock* clock = nullptr;
};

class StatsWindow : public QWidget {
    Q_OBJECT

  public:
    explicit StatsWindow(StatsWindowOptions options, QWidget* parent = nullptr);
    ~StatsWindow() override;

    // This client has recorded something: read the figures again now.
    void recorded();

    StatsFilter currentFilter() const;
    void choosePeriod(StatsPeriod period);
    // The shown projects' figures, in the order read (most rentals first).
    const std::vector<ProjectStats>& projects() const { return stats_.projects; }
    const ProjectStats& allProjects() const { return stats_.all; }
    // The project whose charts show; empty for all.
    const std::string& chosenProject() const { return chosen_; }

    bool copyTable();
    void exportTo(const QString& path);

  Q_SIGNALS:
    // The table shows what was last read.
    void statsShown();
    // The charts show the chosen project (or all).
    void chartsShown();
    void exportFinished(bool ok);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QLayout* createFilterRow();
    QTableView* createTable();
    QWidget* createCharts();
    QLayout* createFooterRow();
    void readStats();
    void readCharts();
    void readAccounts();
    void showStats(HistoryStats stats);
    void chooseFromTable();
    void chooseExportFile();
    void say(const QString& text);

    WindowClock clock_;
    std::unique_ptr<HistoryReader> reader_;
    QComboBox* periodBox_ = nullptr;
    QDateEdit* fromDate_ = nullptr;
    QDateEdit* toDate_ = nullptr;
    QComboBox* accountBox_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* table_ = nullptr;
    QChart* spendChart_ = nullptr;
    QChart* waitChart_ = nullptr;
    QChart* rateChart_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    HistoryFollower* follower_ = nullptr;
    HistoryStats stats_;
    std::string chosen_;
    bool read_ = false;
    // Raised with each read: an older answer is dropped.
    std::uint64_t statsRead_ = 0;
    std::uint64_t chartsRead_ = 0;
};

}  // namespace vorpa
