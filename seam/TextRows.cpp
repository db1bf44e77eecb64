/*
 * Keeps a table of texts as one run of bytes plus a list of end offsets, row by row. A cell begins
 * where the cell before it ends, so changing one text's length means shifting every later offset.
 * Appending touches only the tails of both buffers.
 */
#include "seam/TextRows.h"

#include <algorithm>

namespace vorpa {

// At least one column, because rows() divides by this number.
TextRows::TextRows(int columns) : columns_(std::max(columns, 1)) {}

void TextRows::reserve(std::size_t rows, std::size_t bytes) {
    ends_.reserve(rows * static_cast<std::size_t>(columns_));
    texts_.reserve(bytes);
}

void TextRows::appendRow(std::initializer_list<std::string_view> cells) {
    auto cell = cells.begin();
    for (int column = 0; column < columns_; ++column) {
        if (cell != cells.end()) {
            texts_.append(*cell);
            ++cell;
        }
        // Pushed for a missing cell too, which keeps the offsets a whole multiple of the column
        // count.
        ends_.push_back(texts_.size());
    }
}

void TextRows::insertRow(int at) {
    if (at < 0 || at > rows()) {
        return;
    }
    const std::size_t first = static_cast<std::size_t>(at) * static_cast<std::size_t>(columns_);
    const auto position = ends_.begin() + static_cast<std::ptrdiff_t>(first);
    // The new cells all end where they start, so no text moves: with two columns and ends 2, 5, 6,
    // 9, inserting at row 1 gives 2, 5, 5, 5, 6, 9.
    ends_.insert(position, static_cast<std::size_t>(columns_), start(first));
}

std::size_t TextRows::index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
}

std::string_view TextRows::cell(int row, int column) const {
    if (row < 0 || row >= rows() || column < 0 || column >= columns_) {
        return {};
    }
    const std::size_t i = index(row, column);
    // A view into the shared buffer, valid only until the rows are next changed.
    return std::string_view(texts_).substr(start(i), ends_[i] - start(i));
}

void TextRows::setCell(int row, int column, std::string_view text) {
    if (row < 0 || row >= rows() || column < 0 || column >= columns_) {
        return;
    }
    const std::size_t i = index(row, column);
    const std::size_t begin = start(i);
    const std::size_t oldLength = ends_[i] - begin;
    texts_.replace(begin, oldLength, text);
    // Every cell from this one on ends that much later or earlier (unsigned arithmetic wraps
    // back for a shorter text).
    const std::size_t shift = text.size() - oldLength;
    for (std::size_t j = i; j < ends_.size(); ++j) {
        ends_[j] += shift;
    }
}

void TextRows::shrinkToFit() {
    texts_.shrink_to_fit();
    ends_.shrink_to_fit();
}

void TextRows::clear() {
    texts_.clear();
    ends_.clear();
}

}  // namespace vorpa
