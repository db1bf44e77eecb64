#pragma once

// The history as a CSV file for spreadsheet programs: UTF-8 with a byte-order mark (so they
// show the Chinese), CRLF line ends, fields quoted where needed. A field that a spreadsheet
// would take for a formula (it begins with = + - @ or a control character) gets a leading
// apostrophe: the SMS come from outside and must not run as formulas.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "history/HistoryStore.h"

namespace vorpa {

// The heading line, byte-order mark first.
QByteArray historyCsvHeading();
// One row's line: time, project ID, project, price, number, SMS, code, outcome.
QByteArray historyCsvLine(const HistoryRow& row);
// One field as it stands between the commas.
QByteArray csvField(const QString& value);

struct CsvExport {
    bool ok = false;
    std::int64_t rows = 0;
    QString error;  // why it failed, for the user
};

// Writes every row `filter` selects, newest first, to `path` (replaced whole only once all is
// written). `store` null: no history yet, the heading alone.
CsvExport exportHistoryCsv(HistoryStore* store, const HistoryFilter& filter, const QString& path);

}  // namespace vorpa
