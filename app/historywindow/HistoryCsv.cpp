/*
 * Pages through the store and writes one CSV line per history row into a replacement file, which
 * becomes the target only at commit. Each page yields the cursor for the next, so a long history
 * is never held in memory whole. With no store the loop is skipped and the heading alone is
 * written.
 */
#include "app/historywindow/HistoryCsv.h"

#include <QFile>
#include <string>
#include <vector>

#include "app/historywindow/HistoryCells.h"
#include "history/CsvText.h"
#include "util/AtomicFile.h"

namespace vorpa {
namespace {

constexpr int kExportPageRows = 1000;
constexpr CsvStyle kSpreadsheet{.byteOrderMark = true, .crlf = true};

// Through QString, as the window shows it: bytes that are not UTF-8 become U+FFFD.
std::string shown(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string shown(const std::string& utf8) {
    return shown(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

std::string heading() {
    return csvHeading({"时间", "项目ID", "项目", "价格", "号码", "短信", "验证码", "结果"},
                      kSpreadsheet);
}

std::string lineOf(const HistoryRow& row) {
    return csvLine({shown(historyTime(row.timeMs)), shown(row.projectId),
                    shown(historyCell(row, HistoryColumn::Project)), shown(row.price),
                    shown(row.number), shown(row.sms), shown(row.code), shown(historyOutcome(row))},
                   kSpreadsheet);
}

}  // namespace

CsvExport exportHistoryCsv(HistoryStore* store, const HistoryFilter& filter, const QString& path) {
    CsvExport result;
    FileReplacement file(QFile::encodeName(path).toStdString(),
                         {.createMode = 0600, .keep = std::nullopt});
    file.write(heading());
    HistoryCursor cursor;
    bool more = store != nullptr;
    while (!file.error() && more) {
        const HistoryPage page = store->page(filter, cursor, kExportPageRows);
        for (const HistoryRow& row : page.rows) {
            file.write(lineOf(row));
        }
        result.rows += std::int64_t(page.rows.size());
        // An empty page ends the loop even if it claims more, so a cursor that does not move on
        // cannot keep it going for ever.
        more = page.more && !page.rows.empty();
        cursor = page.next;
    }
    if (const std::error_code error = file.commit()) {
        result.error = QString::fromLocal8Bit(error.message());
        // Rows were counted as their pages were written, so the count is cleared: a failed export
        // reports none.
        result.rows = 0;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace vorpa
