#pragma once

// What the history window and its CSV export show of a row: the time in local time, the
// project, and the outcome as a short Chinese phrase.

#include <QString>
#include <QStringList>

#include "history/HistoryStore.h"

namespace vorpa {

enum class HistoryColumn { Time, Project, Number, Sms, Code, Outcome };
inline constexpr int kHistoryColumns = 6;

// The column headings, in column order.
QStringList historyColumnTitles();

// The row's text for `column`, whole (the SMS keeps its line breaks).
QString historyCell(const HistoryRow& row, HistoryColumn column);

// "2026-05-01 14:03:27", local time; empty for 0.
QString historyTime(std::int64_t timeMs);

// What became of the row: "已释放", "已收到短信", "租用失败：没有数据", ...
QString historyOutcome(const HistoryRow& row);

}  // namespace vorpa
