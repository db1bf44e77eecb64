#pragma once

// The model behind the project chooser and the project table: rows of GBK texts (TextRows),
// converted for display only when a view asks for a cell, never stored a second time. The
// table is never on screen, and the chooser's list shows a handful of rows at a time, so a list
// of 100,000 projects costs its bytes and little more.
//
// Each model shows some of the rows' columns: the chooser column 1 (the titles), the table both.
// Every item's data (Qt::UserRole) is 0. After a reset with rows that another model shares, a
// change to this one takes a copy of them first.

#include <QAbstractTableModel>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "seam/TextRows.h"

namespace vorpa {

class TextRowsModel : public QAbstractTableModel {
  public:
    // Columns of the rows; columns of the model are those it shows.
    static constexpr int kColumns = 2;

    // Shows the rows' columns `shown`, in that order, under `headers`.
    TextRowsModel(std::vector<int> shown, QStringList headers, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const TextRows& rows() const { return *rows_; }

    // All rows at once, with one reset of the views.
    void reset(std::shared_ptr<TextRows> rows);
    // A row with the given cells (by column of the rows) before row `at` (0 <= at <=
    // rowCount()).
    void insertRow(int at, std::initializer_list<std::pair<int, std::string_view>> cells);
    // Sets a cell by column of the rows.
    void setText(int row, int column, std::string_view text);

  private:
    TextRows& own();

    std::shared_ptr<TextRows> rows_;
    std::vector<int> shown_;
    QStringList headers_;
};

}  // namespace vorpa
