#pragma once

// The board window's table: one line per board row (number, project, state with its count and
// elapsed time, SMS, code), read from the board's rows when a view asks for a cell; nothing
// is kept a second time but the moment each row stopped waiting. A row whose SMS has come
// stands out.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "board/BoardRow.h"
#include "board/ProjectFigures.h"

namespace vorpa {

class BoardControl;

class BoardTableModel : public QAbstractTableModel {
  public:
    enum Column { kNumber, kProject, kState, kSms, kCode, kColumnCount };

    BoardTableModel(const BoardControl& board, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The board row shown at `row`; null outside the rows.
    const BoardRow* boardRow(int row) const;

    // What the board's listener says, passed on.
    void rowAdded(std::size_t index);
    void rowChanged(std::size_t index);
    void rowsReset();

    // The projects' recent figures: a waiting row shows its project's usual wait. `figures`
    // outlives the model (null: none); the state cells are read anew.
    void setFigures(const ProjectFigures* figures);

    // The elapsed times of the waiting rows have moved on: their state cells are read anew.
    // False when no row is waiting (nothing to repaint).
    bool tick();

    // "0:42", "12:05", "1:02:33".
    static QString elapsedText(std::int64_t ms);

  private:
    QString stateText(const BoardRow& row) const;
    // How long the row has been (or was) waiting for its SMS; nothing for a row without a
    // number.
    std::optional<std::int64_t> elapsedMs(const BoardRow& row) const;
    void noteEnd(const BoardRow& row);
    // The figures of the row's project, when they are shown.
    const ProjectFigure* figureOf(const BoardRow& row) const;

    const BoardControl& board_;
    const ProjectFigures* figures_ = nullptr;
    // The rows the views know of: the board's rows are added before they are told of.
    int shown_ = 0;
    // When each row that has stopped waiting stopped (the board's wall clock).
    std::unordered_map<RowId, std::int64_t> endedAtMs_;
};

}  // namespace vorpa
