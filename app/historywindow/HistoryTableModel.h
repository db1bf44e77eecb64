#pragma once

// The history window's table: the rows a filter selects, newest first, loaded a page at a time
// as the view scrolls down (never all at once), read on the reader's thread. refresh() brings
// in rows recorded since and the SMS, codes and outcomes added to shown rows, keeping what the
// user scrolled to.

#include <QAbstractTableModel>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "history/HistoryStore.h"

namespace vorpa {

class HistoryReader;

class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kPageRows = 200;

    HistoryTableModel(HistoryReader& reader, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Starts over with the rows `filter` selects.
    void setFilter(const HistoryFilter& filter);
    const HistoryFilter& filter() const { return filter_; }
    // Reads the shown rows again.
    void refresh();

    // The row shown at `row`; null outside the rows loaded.
    const HistoryRow* rowAt(int row) const;
    // How many pages have been read since the last filter (for a look at the paging).
    int pagesRead() const { return pagesRead_; }
    bool busy() const { return fetching_ || refreshing_ > 0; }

  Q_SIGNALS:
    // A page or a refresh has been applied.
    void rowsLoaded();

  private:
    void applyPage(std::uint64_t generation, HistoryPage page);
    void applyRefresh(std::uint64_t generation, HistoryPage fresh);
    void replaceAll(HistoryPage page);

    HistoryReader& reader_;
    HistoryFilter filter_;
    std::vector<HistoryRow> rows_;
    HistoryCursor cursor_;
    bool more_ = true;
    bool fetching_ = false;
    int refreshing_ = 0;
    int pagesRead_ = 0;
    // Raised with each new filter: the reader skips jobs of an older one.
    std::shared_ptr<std::atomic<std::uint64_t>> generation_;
};

}  // namespace vorpa
