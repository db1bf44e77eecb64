#pragma once

// The history window: what was rented, received, released and spent, newest first, with a
// filter (text, project, dates), copying of numbers and codes, a CSV export and the rentals
// and spending per project. Everything is read on a thread of its own (HistoryReader), so the
// window and the main window never wait for the file. New rows come in while it is shown: at
// once for this client's own records (recorded()), within a change check's interval for other
// programs'.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "app/widgets/WindowClock.h"
#include "history/HistoryStore.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

namespace vorpa {

class HistoryFollower;
class HistoryReader;
class HistoryTableModel;

// How often the window looks whether another program (vorpa-cli) changed the file.
inline constexpr int kHistoryChangeCheckMs = 2000;

struct HistoryWindowOptions {
    // The history file (empty: there is none).
    std::string path;
    // Said above the table when set: the history cannot be written, recording is off, ...
    std::string notice;
    int changeCheckMs = kHistoryChangeCheckMs;
    // The program's clock ("today" of the date boxes and the export's name); it outlives the
    // window. Null: the system's.
    const Clock* clock = nullptr;
};

class HistoryWindow : public QWidget {
    Q_OBJECT

  public:
    // Typing in the filter box waits this long for the next key before the rows are read.
    static constexpr int kTypingPauseMs = 250;

    explicit HistoryWindow(HistoryWindowOptions options, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // This client has recorded something: read the shown rows again now.
    void recorded();

    // The filter the controls describe.
    HistoryFilter currentFilter() const;

    // Copies the shown row's number or code to the clipboard; false when it has none.
    bool copyNumber(int row);
    bool copyCode(int row);

    // Writes the rows the filter selects to `path` as CSV (in the background; exportFinished
    // tells the outcome).
    void exportTo(const QString& path);

    HistoryTableModel& model() { return *model_; }

  Q_SIGNALS:
    void exportFinished(bool ok);
    // The footer shows the totals of the current filter.
    void totalsShown();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void createControls(const QString& notice);
    QLabel* createNotice(const QString& notice);
    QLayout* createFilterRow();
    QTableView* createTable();
    void createRowMenu();
    QLayout* createFooterRow();
    void connectFilters();
    void connectTable();
    void applyFilter();
    void refreshAll();
    void readTotals();
    void readProjects();
    void showContextMenu(const QPoint& at);
    void copyCurrentCell();
    void onDoubleClicked(const QModelIndex& index);
    bool copyCell(int row, int column, const QString& what);
    void chooseExportFile();
    void say(const QString& text);

    WindowClock clock_;
    std::unique_ptr<HistoryReader> reader_;
    HistoryTableModel* model_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
    QComboBox* projectBox_ = nullptr;
    QCheckBox* dateBox_ = nullptr;
    QDateEdit* fromDate_ = nullptr;
    QDateEdit* toDate_ = nullptr;
    QTableView* table_ = nullptr;
    QMenu* rowMenu_ = nullptr;
    QLabel* footer_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QTimer* typingPause_ = nullptr;
    HistoryFollower* follower_ = nullptr;
    bool filtered_ = false;
    // Raised with each read of the totals: an older answer is dropped.
    std::uint64_t totalsRead_ = 0;
};

}  // namespace vorpa
