#pragma once

// The history window's CSV export, for spreadsheet programs: history/CsvText.h with a
// byte-order mark (so they show the Chinese) and CRLF line ends. The file holds SMS and codes:
// it is the user's alone (0600), whatever the umask.

#include <QString>
#include <cstdint>

#include "history/HistoryStore.h"

namespace vorpa {

struct CsvExport {
    bool ok = false;
    std::int64_t rows = 0;
    QString error;  // why it failed, for the user
};

// Writes every row `filter` selects, newest first, to `path` (replaced whole only once all is
// written): time, project ID, project, price, number, SMS, code, outcome. `store` null: no
// history yet, the heading alone.
CsvExport exportHistoryCsv(HistoryStore* store, const HistoryFilter& filter, const QString& path);

}  // namespace vorpa
