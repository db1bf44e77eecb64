#include "app/historywindow/HistoryCsv.h"

#include <QSaveFile>
#include <QStringList>

#include "app/historywindow/HistoryCells.h"

namespace vorpa {
namespace {

constexpr int kExportPageRows = 1000;

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool looksLikeFormula(const QString& value) {
    if (value.isEmpty()) {
        return false;
    }
    const QChar first = value.front();
    return first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
           first == QLatin1Char('@') || first.unicode() < 0x20;
}

QByteArray line(const QStringList& fields) {
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += csvField(fields[i]);
    }
    out += "\r\n";
    return out;
}

}  // namespace

QByteArray csvField(const QString& value) {
    const QString text = looksLikeFormula(value) ? QLatin1Char('\'') + value : value;
    QByteArray bytes = text.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') ||
        bytes.contains('\r') || bytes.startsWith(' ') || bytes.endsWith(' ')) {
        bytes.replace("\"", "\"\"");
        return '"' + bytes + '"';
    }
    return bytes;
}

QByteArray historyCsvHeading() {
    return QByteArray("\xEF\xBB\xBF") +
           line({QString::fromUtf8("时间"), QString::fromUtf8("项目ID"), QString::fromUtf8("项目"),
                 QString::fromUtf8("价格"), QString::fromUtf8("号码"), QString::fromUtf8("短信"),
                 QString::fromUtf8("验证码"), QString::fromUtf8("结果")});
}

QByteArray historyCsvLine(const HistoryRow& row) {
    return line({historyTime(row.timeMs), utf8(row.projectId),
                 historyCell(row, HistoryColumn::Project), utf8(row.price), utf8(row.number),
                 utf8(row.sms), utf8(row.code), historyOutcome(row)});
}

CsvExport exportHistoryCsv(HistoryStore* store, const HistoryFilter& filter, const QString& path) {
    CsvExport result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    bool written = file.write(historyCsvHeading()) >= 0;
    HistoryCursor cursor;
    bool more = store != nullptr;
    while (written && more) {
        const HistoryPage page = store->page(filter, cursor, kExportPageRows);
        for (const HistoryRow& row : page.rows) {
            written = written && file.write(historyCsvLine(row)) >= 0;
        }
        result.rows += std::int64_t(page.rows.size());
        more = page.more && !page.rows.empty();
        cursor = page.next;
    }
    if (!written || !file.commit()) {
        result.error = file.errorString();
        result.rows = 0;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace vorpa
