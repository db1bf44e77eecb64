/*
 * Holds the rows loaded so far and grows them through jobs on the reader, whose answers come back
 * as queued calls on the model's own thread. fetchMore() appends the page after cursor_, while
 * refresh() reads again from the newest row and merges the result into what is shown. Both carry
 * the generation they were posted under; setFilter() raises it, so answers for an earlier filter
 * are dropped. rows_, cursor_ and the flags are touched on the model's thread alone, and the
 * generation is the one value shared with the reading thread.
 */
#include "app/historywindow/HistoryTableModel.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <utility>

#include "app/historywindow/HistoryCells.h"
#include "app/historywindow/HistoryReader.h"
#include "app/widgets/PlainToolTip.h"

namespace vorpa {

HistoryTableModel::HistoryTableModel(HistoryReader& reader, QObject* parent)
    : QAbstractTableModel(parent),
      reader_(reader),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kHistoryColumns;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, for which rowAt() gives null.
    const HistoryRow* row = rowAt(index.row());
    if (row == nullptr || index.column() < 0 || index.column() >= kHistoryColumns) {
        return {};
    }
    const auto column = static_cast<HistoryColumn>(index.column());
    switch (role) {
        case Qt::DisplayRole: {
            QString text = historyCell(*row, column);
            // One line per row; the tooltip shows the SMS as it came.
            if (column == HistoryColumn::Sms) {
                text.replace(QLatin1Char('\r'), QLatin1Char(' '))
                    .replace(QLatin1Char('\n'), QLatin1Char(' '));
            }
            return text;
        }
        // The SMS, the project and the outcome came from outside: shown as written, never as HTML.
        case Qt::ToolTipRole:
            if (column == HistoryColumn::Project && !row->projectId.empty()) {
                return plainToolTip(historyCell(*row, column) + QStringLiteral(" (ID ") +
                                    QString::fromStdString(row->projectId) + QLatin1Char(')'));
            }
            if (column == HistoryColumn::Sms || column == HistoryColumn::Outcome) {
                const QString tip = plainToolTip(historyCell(*row, column));
                return tip.isEmpty() ? QVariant() : QVariant(tip);
            }
            return {};
        default:
            return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kHistoryColumns) {
        return {};
    }
    return historyColumnTitles().at(section);
}

const HistoryRow* HistoryTableModel::rowAt(int row) const {
    if (row < 0 || std::size_t(row) >= rows_.size()) {
        return nullptr;
    }
    return &rows_[std::size_t(row)];
}

bool HistoryTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && more_ && !fetching_;
}

void HistoryTableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) {
        return;
    }
    // Set before posting: a view may ask again while the page is on its way, and a second job with
    // the same cursor would bring the same rows twice.
    fetching_ = true;
    const std::uint64_t generation = *generation_;
    reader_.post([self = QPointer(this), generation, shared = generation_, filter = filter_,
                  cursor = cursor_](HistoryStore* store) {
        // Spares the query when the filter has changed since; applyPage() checks again, as the
        // filter may also change while the query runs.
        if (*shared != generation) {
            return;
        }
        HistoryPage page =
            store != nullptr ? store->page(filter, cursor, kPageRows) : HistoryPage{};
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, page = std::move(page)]() mutable {
                if (self) {
                    self->applyPage(generation, std::move(page));
                }
            },
            Qt::QueuedConnection);
    });
}

void HistoryTableModel::applyPage(std::uint64_t generation, HistoryPage page) {
    if (generation != *generation_) {
        return;
    }
    fetching_ = false;
    ++pagesRead_;
    if (!page.rows.empty()) {
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.rows.size()) - 1);
        std::move(page.rows.begin(), page.rows.end(), std::back_inserter(rows_));
        endInsertRows();
        // The cursor moves with the rows: left behind, the next page would repeat these.
        cursor_ = page.next;
    }
    more_ = page.more && !page.rows.empty();
    Q_EMIT rowsLoaded();
}

void HistoryTableModel::setFilter(const HistoryFilter& filter) {
    // Raised first, so that pages and refreshes still on their way count as old. That is why
    // fetching_ and refreshing_ can be cleared below: the old answers return before they touch
    // either.
    ++*generation_;
    beginResetModel();
    filter_ = filter;
    rows_.clear();
    cursor_ = {};
    more_ = true;
    fetching_ = false;
    refreshing_ = 0;
    pagesRead_ = 0;
    endResetModel();
    // The view may have asked for the first page during the reset already; fetching_ then makes
    // this call do nothing.
    fetchMore({});
}

void HistoryTableModel::refresh() {
    ++refreshing_;
    // With 400 rows shown and 200 to a page, up to 600 are read: 200 new ones still leave room for
    // all 400 old ones.
    const std::uint64_t generation = *generation_;
    // Room for the rows recorded since on top of those shown.
    const int limit = int(rows_.size()) + kPageRows;
    reader_.post([self = QPointer(this), generation, shared = generation_, filter = filter_,
                  limit](HistoryStore* store) {
        if (*shared != generation) {
            return;
        }
        HistoryPage page = store != nullptr ? store->page(filter, {}, limit) : HistoryPage{};
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, page = std::move(page)]() mutable {
                if (self) {
                    self->applyRefresh(generation, std::move(page));
                }
            },
            Qt::QueuedConnection);
    });
}

void HistoryTableModel::replaceAll(HistoryPage page) {
    beginResetModel();
    rows_ = std::move(page.rows);
    cursor_ = page.next;
    // Asks rows_, since page.rows has been moved from by now.
    more_ = page.more && !rows_.empty();
    endResetModel();
}

void HistoryTableModel::applyRefresh(std::uint64_t generation, HistoryPage fresh) {
    if (generation != *generation_) {
        return;
    }
    --refreshing_;
    if (rows_.empty()) {
        // With a first page on its way the fresh rows are left aside, as that page would append
        // them again.
        if (!fresh.rows.empty() && !fetching_) {
            replaceAll(std::move(fresh));
        }
        Q_EMIT rowsLoaded();
        return;
    }
    // The rows recorded since stand above the first shown row; below it the shown rows must
    // follow in the same order, else rows went away (pruned, forgotten) and the view starts
    // over from what was read.
    const std::int64_t firstId = rows_.front().id;
    const auto first = std::find_if(fresh.rows.begin(), fresh.rows.end(),
                                    [firstId](const HistoryRow& row) { return row.id == firstId; });
    // Shown ids 9, 8, 7 and fresh ids 11, 10, 9, 8, 7, 6 give added 2 and overlap 4: rows 11 and
    // 10 go on top, 9 to 7 are compared, and 6 goes below. If the first shown row is not found,
    // added is the whole page and overlap 0.
    const std::size_t added = std::size_t(first - fresh.rows.begin());
    const std::size_t overlap = fresh.rows.size() - added;
    bool follows = first != fresh.rows.end();
    for (std::size_t i = 0; follows && i < overlap && i < rows_.size(); ++i) {
        follows = fresh.rows[added + i].id == rows_[i].id;
    }
    // A page that ends before the shown rows do is cut short only by deleted rows.
    if (follows && overlap < rows_.size() && !fresh.more) {
        follows = false;
    }
    if (!follows) {
        if (!fetching_) {
            replaceAll(std::move(fresh));
        } else {
            // A page is on its way for the old rows: start over cleanly instead.
            setFilter(filter_);
            // No signal here: rowsLoaded follows when the new first page is applied.
            return;
        }
        Q_EMIT rowsLoaded();
        return;
    }
    // Done before rows go in on top, while i is still the row's place in the view. Only rows that
    // differ are announced.
    for (std::size_t i = 0; i < overlap && i < rows_.size(); ++i) {
        HistoryRow& shown = rows_[i];
        if (!(shown == fresh.rows[added + i])) {
            shown = fresh.rows[added + i];
            Q_EMIT dataChanged(index(int(i), 0), index(int(i), kHistoryColumns - 1));
        }
    }
    const std::size_t shownBefore = rows_.size();
    if (added > 0) {
        beginInsertRows({}, 0, int(added) - 1);
        rows_.insert(rows_.begin(), std::make_move_iterator(fresh.rows.begin()),
                     std::make_move_iterator(fresh.rows.begin() + std::ptrdiff_t(added)));
        endInsertRows();
    }
    // The fresh read went further than the rows shown: keep those too.
    if (overlap > shownBefore && !fetching_) {
        const auto beyond = fresh.rows.begin() + std::ptrdiff_t(added + shownBefore);
        beginInsertRows({}, int(rows_.size()),
                        int(rows_.size() + std::size_t(fresh.rows.end() - beyond)) - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(beyond),
                     std::make_move_iterator(fresh.rows.end()));
        endInsertRows();
        // Moved past the rows just added, so that the next fetchMore() goes on below them.
        cursor_ = fresh.next;
        more_ = fresh.more;
    } else if (overlap == shownBefore && !fresh.more && !fetching_) {
        more_ = false;
    }
    Q_EMIT rowsLoaded();
}

}  // namespace vorpa
