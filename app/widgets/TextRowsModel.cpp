#include "app/widgets/TextRowsModel.h"

#include <utility>

#include "app/widgets/LocalText.h"

namespace vorpa {

TextRowsModel::TextRowsModel(std::vector<int> shown, QStringList headers, QObject* parent)
    : QAbstractTableModel(parent),
      rows_(std::make_shared<TextRows>(kColumns)),
      shown_(std::move(shown)),
      headers_(std::move(headers)) {}

int TextRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_->rows();
}

int TextRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant TextRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_->rows() ||
        index.column() >= static_cast<int>(shown_.size())) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return fromLocal(
                rows_->cell(index.row(), shown_[static_cast<std::size_t>(index.column())]));
        case Qt::UserRole:
            return 0;
        default:
            return {};
    }
}

QVariant TextRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers_.size()) {
        return headers_[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TextRowsModel::reset(std::shared_ptr<TextRows> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TextRowsModel::insertRow(int at,
                              std::initializer_list<std::pair<int, std::string_view>> cells) {
    beginInsertRows(QModelIndex(), at, at);
    TextRows& rows = own();
    rows.insertRow(at);
    for (const auto& [column, text] : cells) {
        rows.setCell(at, column, text);
    }
    endInsertRows();
}

void TextRowsModel::setText(int row, int column, std::string_view text) {
    own().setCell(row, column, text);
    for (std::size_t at = 0; at < shown_.size(); ++at) {
        if (shown_[at] == column) {
            const QModelIndex changed = index(row, static_cast<int>(at));
            Q_EMIT dataChanged(changed, changed);
        }
    }
}

TextRows& TextRowsModel::own() {
    if (rows_.use_count() > 1) {
        rows_ = std::make_shared<TextRows>(*rows_);
    }
    return *rows_;
}

}  // namespace vorpa
