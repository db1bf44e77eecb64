#pragma once

// Rows of texts with a fixed number of columns, every text kept one after another in one
// buffer: a list of 100,000 projects costs a few allocations, not one per text, and moves
// between owners without copying a text.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vorpa {

class TextRows {
  public:
    explicit TextRows(int columns);

    int columns() const { return columns_; }
    int rows() const { return static_cast<int>(ends_.size() / static_cast<std::size_t>(columns_)); }
    bool empty() const { return ends_.empty(); }

    // Room for `rows` rows of `bytes` bytes of text in all, so that appending them allocates
    // nothing more.
    void reserve(std::size_t rows, std::size_t bytes);

    // Appends a row; missing cells are empty, cells beyond the columns are left out.
    void appendRow(std::initializer_list<std::string_view> cells);

    // Inserts a row of empty cells before row `at` (0 <= at <= rows()). Rows after it move:
    // cheap at the end, a move of everything after it elsewhere.
    void insertRow(int at);

    // The text of a cell; empty outside the rows and columns.
    std::string_view cell(int row, int column) const;

    // Replaces the text of a cell (nothing outside the rows and columns). Cheap in the last
    // row; elsewhere the texts after it move.
    void setCell(int row, int column, std::string_view text);

    void clear();

    // Gives back the room reserved or grown beyond the texts held, for rows that are kept.
    void shrinkToFit();

  private:
    std::size_t index(int row, int column) const;
    std::size_t start(std::size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }

    int columns_;
    std::string texts_;
    std::vector<std::size_t> ends_;  // where each cell's text ends, row by row
};

}  // namespace vorpa
