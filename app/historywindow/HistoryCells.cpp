#include "app/historywindow/HistoryCells.h"

#include <QDateTime>
#include <string>
#include <string_view>

#include "service/ResultKeywords.h"

namespace vorpa {
namespace {

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString text(const char* literal) {
    return QString::fromUtf8(literal);
}

// Why the service refused, in the words of its status messages.
QString refusal(const std::string& outcome) {
    for (const ResultKeyword& entry : kResultKeywords) {
        if (outcome == entry.keyword) {
            return QString::fromUtf8(entry.message.data(), qsizetype(entry.message.size()));
        }
    }
    if (outcome == kOutcomeRefused || outcome.empty()) {
        return text("被拒绝");
    }
    return utf8(outcome);
}

bool succeeded(const HistoryRow& row) {
    return row.outcome == kOutcomeOk;
}

// "已<done>" when the action succeeded, else "<action>失败：<why>".
QString result(const HistoryRow& row, const char* done, const QString& action) {
    return succeeded(row) ? text(done) : action + text("失败：") + refusal(row.outcome);
}

// What became of a rented or held number.
QString numberFate(const HistoryRow& row, const char* waiting, const char* failed) {
    if (row.outcome.empty()) {
        return row.sms.empty() ? text(waiting) : text("已收到短信");
    }
    if (row.outcome == kOutcomeReleased) {
        return text("已释放");
    }
    if (row.outcome == kOutcomeBlacklisted) {
        return text("已加黑");
    }
    if (row.outcome == kOutcomeHeld) {
        return text("已留号接第二条");
    }
    if (row.outcome == kOutcomeOk) {
        return row.sms.empty() ? text(waiting) : text("已收到短信");
    }
    return text(failed) + refusal(row.outcome);
}

}  // namespace

QStringList historyColumnTitles() {
    return {text("时间"), text("项目"), text("号码"), text("短信"), text("验证码"), text("结果")};
}

QString historyTime(std::int64_t timeMs) {
    if (timeMs == 0) {
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(timeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString historyOutcome(const HistoryRow& row) {
    switch (row.kind) {
        case HistoryKind::Rental:
            return numberFate(row, "使用中", "租用失败：");
        case HistoryKind::Hold:
            return numberFate(row, "等待第二条短信", "留号失败：");
        case HistoryKind::Login:
            return text("已登录 ") + utf8(row.account);
        case HistoryKind::Sms:
            // A code request the service refused (a keyword) is kept with its refusal.
            return succeeded(row) || row.outcome.empty()
                       ? text("已收到短信")
                       : text("获取短信失败：") + refusal(row.outcome);
        case HistoryKind::Release:
            return result(row, "已释放", text("释放"));
        case HistoryKind::ReleaseAll:
            return result(row, "已释放全部号码", text("释放全部号码"));
        case HistoryKind::Blacklist:
            return result(row, "已加黑", text("加黑"));
        case HistoryKind::ClearBlacklist:
            return result(row, "已释放黑名单", text("释放黑名单"));
        case HistoryKind::Transfer: {
            const QString what = utf8(row.amount) + text(" 元给 ") + utf8(row.peer);
            return succeeded(row) ? text("已转帐 ") + what
                                  : text("转帐 ") + what + text(" 失败：") + refusal(row.outcome);
        }
    }
    return utf8(row.outcome);
}

QString historyCell(const HistoryRow& row, HistoryColumn column) {
    switch (column) {
        case HistoryColumn::Time:
            return historyTime(row.timeMs);
        case HistoryColumn::Project:
            return row.projectTitle.empty() ? utf8(row.projectId) : utf8(row.projectTitle);
        case HistoryColumn::Number:
            return utf8(row.number);
        case HistoryColumn::Sms:
            return utf8(row.sms);
        case HistoryColumn::Code:
            return utf8(row.code);
        case HistoryColumn::Outcome:
            return historyOutcome(row);
    }
    return {};
}

}  // namespace vorpa
