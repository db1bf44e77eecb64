/*
 * Serves the board's rows to Qt views as a table, composing texts, tooltips, fonts and colours
 * from the live rows whenever a view asks. The row count the views see is the model's own number,
 * because the board changes its rows first and reports afterwards; the add, change and reset calls
 * bring the two back in step. The same calls stamp the time at which a row is found to have left
 * the waiting state, which freezes its elapsed time. A periodic tick refreshes just the state
 * cells while some row still waits.
 */
#include "app/boardwindow/BoardTableModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <unordered_set>

#include "app/boardwindow/BoardControl.h"
#include "app/boardwindow/FigureTexts.h"
#include "app/widgets/LocalText.h"
#include "app/widgets/PlainToolTip.h"
#include "board/BoardTexts.h"
#include "util/DurationText.h"
#include "util/Encoding.h"

using namespace Qt::Literals::StringLiterals;

namespace vorpa {
namespace {

// A row whose SMS is in, kept or not: what the user is waiting for.
bool hasArrived(const BoardRow& row) {
    // The state alone is not enough: a row without SMS text is not marked, even when it is kept.
    return !row.sms.empty() && (row.state == RowState::Arrived || row.state == RowState::Kept);
}

// A row that holds nothing any more and waits for nothing.
bool hasEnded(const BoardRow& row) {
    switch (row.state) {
        case RowState::Released:
        case RowState::Blacklisted:
        case RowState::GaveUp:
        case RowState::Refused:
            return true;
        default:
            return false;
    }
}

// The SMS on one line: the table shows one line per row.
QString oneLine(QString sms) {
    // The pair goes first: "a\r\nb" becomes "a b", while replacing the two characters one by one
    // would leave two spaces.
    sms.replace(QLatin1String("\r\n"), QLatin1String(" "));
    sms.replace(QLatin1Char('\n'), QLatin1Char(' '));
    sms.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return sms;
}

}  // namespace

BoardTableModel::BoardTableModel(const BoardControl& board, QObject* parent)
    : QAbstractTableModel(parent), board_(board), shown_(static_cast<int>(board.rows().size())) {
    // Rows the board already holds need a stamp too, or the elapsed time of those past waiting
    // would go on counting.
    for (const BoardRow& row : board.rows()) {
        noteEnd(row);
    }
}

int BoardTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children; answering with the row count would
    // make the table look like a tree.
    return parent.isValid() ? 0 : shown_;
}

int BoardTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

const BoardRow* BoardTableModel::boardRow(int row) const {
    const auto& rows = board_.rows();
    // Checked against both counts: shown_ lags while the board has added a row it has not told of,
    // and can exceed the board's rows until rowsReset runs. The pointer leads into the board's own
    // container, so it must not be kept across a change of the rows.
    if (row < 0 || row >= shown_ || static_cast<std::size_t>(row) >= rows.size()) {
        return nullptr;
    }
    return &rows[static_cast<std::size_t>(row)];
}

QVariant BoardTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        // Row headers and the other roles keep Qt's defaults, such as row numbers counted from 1.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case kNumber:
            return u"号码"_s;
        case kProject:
            return u"项目"_s;
        case kState:
            return u"状态"_s;
        case kSms:
            return u"短信"_s;
        case kCode:
            return u"验证码"_s;
        default:
            return {};
    }
}

// A cell's tooltip as text, before it is made plain.
static QString toolTipText(const BoardRow& row, int column, const ProjectFigure* figure) {
    // An empty text stands for no tooltip; data() turns it into an invalid value.
    switch (column) {
        // Rows rented before a login with another account stay with the one that rented them.
        case BoardTableModel::kNumber:
            return row.account.empty() ? QString() : u"账号 %1"_s.arg(fromLocal(row.account));
        case BoardTableModel::kProject:
            return u"项目 %1"_s.arg(fromLocal(row.project.id)) +
                   (row.holdFor ? u"，保留给项目 %1"_s.arg(fromLocal(row.holdFor->id)) : QString());
        case BoardTableModel::kState: {
            QString tip = fromLocal(rowReason(row));
            // The figures are of use only while the row waits. They go on a new line below the
            // reason, or stand alone when there is none.
            if (figure != nullptr && row.state == RowState::Waiting) {
                tip += (tip.isEmpty() ? QString() : u"\n"_s) + figuresToolTip(*figure);
            }
            return tip;
        }
        case BoardTableModel::kSms:
            // In full, with the line breaks that the cell itself flattens to spaces.
            return fromLocal(row.sms);
        case BoardTableModel::kCode:
            return row.code.empty() ? QString() : u"单击复制验证码"_s;
        default:
            return {};
    }
}

QVariant BoardTableModel::data(const QModelIndex& index, int role) const {
    const BoardRow* row = index.isValid() ? boardRow(index.row()) : nullptr;
    // An index outside the rows yields an empty value for every role, so a view that asks late
    // gets a blank cell.
    if (row == nullptr) {
        return {};
    }
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case kNumber:
                    return fromLocal(row->number);
                case kProject:
                    // A rental made without the project list (vorpa-cli) knows only the ID.
                    return fromLocal(row->project.title.empty() ? row->project.id
                                                                : row->project.title);
                case kState:
                    return stateText(*row);
                case kSms:
                    return oneLine(fromLocal(row->sms));
                case kCode:
                    return fromLocal(row->code);
                default:
                    return {};
            }
        case Qt::ToolTipRole: {
            // Every part may come from the service or an SMS: shown as written, never as HTML.
            const QString tip = plainToolTip(toolTipText(*row, column, figureOf(*row)));
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        case Qt::FontRole:
            // The code column is bold in every row; the number becomes bold once the row's SMS is
            // in.
            if (column == kCode || (column == kNumber && hasArrived(*row))) {
                QFont font;
                font.setBold(true);
                return font;
            }
            return {};
        case Qt::BackgroundRole:
            // The column is not looked at, so the mark runs across the whole row.
            if (hasArrived(*row)) {
                return QBrush(QColor(0xd4, 0xf0, 0xc8));
            }
            return {};
        case Qt::ForegroundRole:
            if (hasArrived(*row)) {
                return QBrush(QColor(0x10, 0x30, 0x10));  // dark on the light mark, any theme
            }
            // The disabled text colour of the current palette greys the row in light and dark
            // themes alike.
            if (hasEnded(*row)) {
                return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
            }
            return {};
        default:
            return {};
    }
}

QString BoardTableModel::stateText(const BoardRow& row) const {
    // Built from left to right: state, elapsed time, usual wait, reason, and an ellipsis while an
    // action is pending. A row with 42 seconds elapsed and a reason R reads as its state, two
    // spaces, "0:42" and then R in full-width brackets.
    QString shown = fromLocal(rowStateText(row));
    if (const auto elapsed = elapsedMs(row)) {
        shown += QLatin1String("  ") + elapsedText(*elapsed);
    }
    // While it waits: how long a number of its project usually waits, to weigh this one's.
    if (const ProjectFigure* figure = figureOf(row);
        figure != nullptr && row.state == RowState::Waiting && !row.number.empty()) {
        if (const QString usual = usualWaitText(*figure); !usual.isEmpty()) {
            shown += u"（%1）"_s.arg(usual);
        }
    }
    const std::string reason = rowReason(row);
    if (!reason.empty()) {
        shown += u"（%1）"_s.arg(fromLocal(reason));
    }
    if (row.actionPending) {
        shown += u" …"_s;
    }
    return shown;
}

std::optional<std::int64_t> BoardTableModel::elapsedMs(const BoardRow& row) const {
    if (row.number.empty()) {
        return std::nullopt;
    }
    const auto ended = endedAtMs_.find(row.id);
    // A stamped row is measured up to its stamp, any other up to now. Rented at 10,000 ms and
    // stamped at 52,000, a row stays at 42,000 however late its cell is drawn. The floor of zero
    // covers a wall clock set back after the rental.
    const std::int64_t until = ended != endedAtMs_.end() ? ended->second : board_.clock().wallMs();
    return std::max<std::int64_t>(0, until - row.rentedAtMs);
}

QString BoardTableModel::elapsedText(std::int64_t ms) {
    // Whole seconds, cut off rather than rounded: 42,900 ms counts as 42 seconds.
    return QString::fromStdString(durationText(ms / 1000));
}

const ProjectFigure* BoardTableModel::figureOf(const BoardRow& row) const {
    if (figures_ == nullptr) {
        return nullptr;
    }
    // The figures are keyed by the ID in UTF-8, while rows carry it in the local encoding. The
    // pointer returned leads into the figures and is good only until they are replaced.
    const auto found = figures_->find(localToUtf8(row.project.id));
    return found != figures_->end() && found->second.shown() ? &found->second : nullptr;
}

void BoardTableModel::setFigures(const ProjectFigures* figures) {
    figures_ = figures;
    if (shown_ > 0) {
        // No roles are named, so the tooltips, which quote the figures too, are read anew along
        // with the texts.
        Q_EMIT dataChanged(index(0, kState), index(shown_ - 1, kState));
    }
}

void BoardTableModel::noteEnd(const BoardRow& row) {
    // Every state but Waiting counts as stopped. The first stamp stands: a row going from arrived
    // to released keeps the earlier time, and only a return to Waiting clears it.
    if (row.state == RowState::Waiting) {
        endedAtMs_.erase(row.id);  // asked again: the time runs on
    } else if (!endedAtMs_.contains(row.id)) {
        endedAtMs_.emplace(row.id, board_.clock().wallMs());
    }
}

void BoardTableModel::rowAdded(std::size_t index) {
    const auto& rows = board_.rows();
    // Rows are added at the end, one at a time; anything else is read anew.
    if (index != static_cast<std::size_t>(shown_) || index >= rows.size()) {
        rowsReset();
        return;
    }
    // Stamped before the views hear of the row, since they may read its cells as soon as the
    // insertion ends.
    noteEnd(rows[index]);
    const int at = static_cast<int>(index);
    beginInsertRows(QModelIndex(), at, at);
    // Qt requires the count to change between the begin and end calls; changed outside them, the
    // views' idea of the rows would break.
    ++shown_;
    endInsertRows();
}

void BoardTableModel::rowChanged(std::size_t index) {
    // A row the views have not been told of yet needs no repaint; rowAdded will bring it.
    if (index >= static_cast<std::size_t>(shown_) || index >= board_.rows().size()) {
        return;
    }
    noteEnd(board_.rows()[index]);
    const int at = static_cast<int>(index);
    Q_EMIT dataChanged(this->index(at, 0), this->index(at, kColumnCount - 1));
}

void BoardTableModel::rowsReset() {
    beginResetModel();
    const auto& rows = board_.rows();
    shown_ = static_cast<int>(rows.size());
    std::unordered_set<RowId> live;
    for (const BoardRow& row : rows) {
        live.insert(row.id);
        // Rows that were stamped before keep their time, as noteEnd does not overwrite it.
        noteEnd(row);
    }
    // Stamps of rows that have left the board are dropped, so the map does not grow with each
    // rental.
    std::erase_if(endedAtMs_, [&live](const auto& entry) { return !live.contains(entry.first); });
    endResetModel();
}

bool BoardTableModel::tick() {
    int first = -1;
    int last = -1;
    // Finds the first and last waiting rows and sends one signal for the span. With rows 1 and 4
    // waiting, 1 to 4 are refreshed; those between merely read the same text again.
    for (int at = 0; at < shown_; ++at) {
        const BoardRow* row = boardRow(at);
        if (row != nullptr && row->state == RowState::Waiting && !row->number.empty()) {
            if (first < 0) {
                first = at;
            }
            last = at;
        }
    }
    if (first < 0) {
        return false;
    }
    // Only the text moves with the clock, so fonts and colours are not asked for again.
    Q_EMIT dataChanged(index(first, kState), index(last, kState), {Qt::DisplayRole});
    return true;
}

}  // namespace vorpa
