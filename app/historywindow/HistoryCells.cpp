#include "app/historywindow/HistoryCells.h"

#include <QDateTime>
#include <string>
#include <string_view>

#include "history/HeldLedger.h"
#include "service/ResultKeywords.h"

using namespace Qt::Literals::StringLiterals;

namespace vorpa {
namespace {

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Why the service refused, in the words of its status messages.
QString refusal(const std::string& outcome) {
    for (const ResultKeyword& entry : kResultKeywords) {
        if (outcome == entry.keyword) {
            return QString::fromUtf8(entry.message.data(), qsizetype(entry.message.size()));
        }
    }
    if (outcome == kOutcomeRefused || outcome.empty()) {
        return u"被拒绝"_s;
    }
    return utf8(outcome);
}

bool succeeded(const HistoryRow& row) {
    return row.outcome == kOutcomeOk;
}

// "已<done>" when the action succeeded, else "<action>失败：<why>".
QString result(const HistoryRow& row, const char* done, const QString& action) {
    return succeeded(row) ? QString::fromUtf8(done) : action + u"失败："_s + refusal(row.outcome);
}

// What became of a rented or held number.
QString numberFate(const HistoryRow& row, const char* waiting, const char* failed) {
    if (row.outcome.empty()) {
        return row.sms.empty() ? QString::fromUtf8(waiting) : u"已收到短信"_s;
    }
    if (row.outcome == kOutcomeReleased) {
        return u"已释放"_s;
    }
    if (row.outcome == kOutcomeBlacklisted) {
        return u"已加黑"_s;
    }
    if (row.outcome == kOutcomeHeld) {
        return u"已留号接第二条"_s;
    }
    if (row.outcome == kOutcomeOk) {
        return row.sms.empty() ? QString::fromUtf8(waiting) : u"已收到短信"_s;
    }
    return QString::fromUtf8(failed) + refusal(row.outcome);
}

}  // namespace

QStringList historyColumnTitles() {
    return {u"时间"_s, u"项目"_s, u"号码"_s, u"短信"_s, u"验证码"_s, u"结果"_s};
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
            if (row.outcome == kOutcomeNotHeld) {
                // A rental refused has no number to lose: this one ended when the service was
                // found not to hold it any more.
                return u"号码已在别处释放"_s;
            }
            if (row.outcome == kOutcomeGaveUp) {
                return u"未收到短信，已放弃"_s;
            }
            return numberFate(row, "使用中", "租用失败：");
        case HistoryKind::Hold:
            return numberFate(row, "等待第二条短信", "留号失败：");
        case HistoryKind::Login:
            return u"已登录 "_s + utf8(row.account);
        case HistoryKind::Sms:
            // A code request the service refused (a keyword) is kept with its refusal.
            return succeeded(row) || row.outcome.empty()
                       ? u"已收到短信"_s
                       : u"获取短信失败："_s + refusal(row.outcome);
        case HistoryKind::Release:
            return result(row, "已释放", u"释放"_s);
        case HistoryKind::ReleaseAll:
            return result(row, "已释放全部号码", u"释放全部号码"_s);
        case HistoryKind::Blacklist:
            return result(row, "已加黑", u"加黑"_s);
        case HistoryKind::ClearBlacklist:
            return result(row, "已释放黑名单", u"释放黑名单"_s);
        case HistoryKind::Transfer: {
            const QString what = utf8(row.amount) + u" 元给 "_s + utf8(row.peer);
            return succeeded(row) ? u"已转帐 "_s + what
                                  : u"转帐 "_s + what + u" 失败："_s + refusal(row.outcome);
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
