#include "board/AutoReplace.h"

#include <algorithm>

#include "board/BoardTexts.h"
#include "history/HistoryPrice.h"
#include "util/Encoding.h"
#include "util/SettingsTable.h"

namespace vorpa {
namespace {

std::string progress(const ReplaceOutcome& outcome) {
    return "（已收到 " + std::to_string(outcome.codes) + "/" + std::to_string(outcome.wanted) +
           " 个验证码，共取号 " + std::to_string(outcome.rentals) + " 个）";
}

bool endedWithoutSms(RowState state) {
    return state == RowState::GaveUp || state == RowState::Refused || state == RowState::Released ||
           state == RowState::Blacklisted;
}

}  // namespace

std::string replaceEndMessage(const ReplaceOutcome& outcome, const ReplaceLimits& limits) {
    std::string utf8;
    switch (outcome.end) {
        case ReplaceEnd::Running:
            utf8 = "自动换号进行中" + progress(outcome);
            break;
        case ReplaceEnd::Done:
            utf8 = "自动换号完成" + progress(outcome);
            break;
        case ReplaceEnd::RentalCap:
            utf8 = "自动换号已停止：已达取号上限 " + std::to_string(limits.maxRentals) + " 个" +
                   progress(outcome);
            break;
        case ReplaceEnd::SpendCap:
            utf8 = "自动换号已停止：再取号将超过金额上限 " +
                   formatPrice(limits.maxSpendUnits.value_or(0)) + progress(outcome);
            break;
        case ReplaceEnd::Refused:
            utf8 = "自动换号已停止：取号被拒绝（" + localToUtf8(refusalMessage(outcome.refusal)) +
                   "），再取号也无法解决" + progress(outcome);
            break;
        case ReplaceEnd::NoAnswer:
            utf8 = "自动换号已停止：取号没有回应（" + localToUtf8(outcome.failure) + "）" +
                   progress(outcome);
            break;
        case ReplaceEnd::Stopped:
            utf8 = "自动换号已停止" + progress(outcome);
            break;
    }
    return utf8ToLocal(utf8);
}

std::string_view replaceEndName(ReplaceEnd end) {
    switch (end) {
        case ReplaceEnd::Running:
            return "running";
        case ReplaceEnd::Done:
            return "done";
        case ReplaceEnd::RentalCap:
            return "rental-cap";
        case ReplaceEnd::SpendCap:
            return "spend-cap";
        case ReplaceEnd::Refused:
            return "refused";
        case ReplaceEnd::NoAnswer:
            return "no-answer";
        case ReplaceEnd::Stopped:
            return "stopped";
    }
    return "unknown";
}

ReadLimits readReplaceLimits(const SettingsSnapshot& settings, int codes) {
    ReadLimits read;
    read.limits.codes = codes;
    read.limits.maxRentals = codes * settings.get(setting::kBoardMaxRentalFactor);
    read.limits.blacklistFailed = settings.get(setting::kBoardBlacklistReplaced);
    const std::string spend = settings.get(setting::kBoardSpendLimit);
    if (!spend.empty()) {
        read.limits.maxSpendUnits = parsePrice(spend);
        if (!read.limits.maxSpendUnits) {
            read.problem = utf8ToLocal(
                "pz.ini 中 [号码面板] 金额上限 不是金额（例如 5 或 2.50），"
                "未开始自动换号");
        }
    }
    return read;
}

AutoReplace::AutoReplace(NumberBoard& board) : board_(board) {
    board_.setListener(this);
}

AutoReplace::~AutoReplace() {
    board_.setListener(nullptr);  // whoever listened through this one may be gone already
}

std::string AutoReplace::start(const BoardProject& project, const ReplaceLimits& limits) {
    if (running_) {
        return utf8ToLocal("自动换号正在进行");
    }
    if (board_.renting()) {
        return utf8ToLocal("正在取号，请稍候");
    }
    if (board_.closed()) {
        return utf8ToLocal("现在不能取号");
    }
    if (limits.codes < 1 || limits.codes > kBoardMaxRental || limits.maxRentals < 1) {
        return utf8ToLocal("自动换号的数量不对");
    }
    std::optional<std::int64_t> price = parsePrice(project.price);
    if (limits.maxSpendUnits && !price) {
        // Without the price the cap cannot be kept before a number is paid for.
        return utf8ToLocal("不知道该项目的价格，无法按金额上限自动换号");
    }
    running_ = true;
    project_ = project;
    limits_ = limits;
    priceUnits_ = price;
    outcome_ = {};
    outcome_.wanted = limits.codes;
    ours_.clear();
    ended_.clear();
    renting_ = false;
    rentalLeft_ = 0;
    stopping_.reset();
    replenish();
    return {};
}

void AutoReplace::stop() {
    if (running_) {
        finish(ReplaceEnd::Stopped);
    }
}

bool AutoReplace::givingBack() const {
    return std::any_of(ours_.begin(), ours_.end(), [this](RowId id) {
        const BoardRow* row = board_.row(id);
        return row != nullptr && row->actionPending;
    });
}

int AutoReplace::outstanding() const {
    int waiting = rentalLeft_;
    for (const RowId id : ours_) {
        if (!ended_.contains(id) && board_.row(id) != nullptr) {
            ++waiting;
        }
    }
    return waiting;
}

std::int64_t AutoReplace::spentUnits() const {
    if (!priceUnits_) {
        return 0;
    }
    std::int64_t paid = 0;
    for (const RowId id : ours_) {
        const BoardRow* row = board_.row(id);
        // A row removed from the board was given back or had its SMS: counted as paid, to be
        // safe.
        if (row == nullptr || row->held || row->actionPending || row->state == RowState::Arrived ||
            row->state == RowState::Kept) {
            paid += *priceUnits_;
        }
    }
    return paid;
}

void AutoReplace::replenish() {
    if (!running_ || renting_) {
        return;  // a rental of the run ends in rentalEnded, which looks again
    }
    const int waiting = outstanding();
    const int needed = limits_.codes - outcome_.codes - waiting;
    // The end is told once the numbers given back are through, so that it is the last word.
    const bool settled = waiting == 0 && !givingBack();
    if (needed <= 0 || stopping_) {
        if (settled) {
            finish(outcome_.codes >= limits_.codes ? ReplaceEnd::Done
                                                   : stopping_.value_or(ReplaceEnd::Done));
        }
        return;
    }
    int allowed = std::min(needed, limits_.maxRentals - outcome_.rentals);
    if (allowed < needed) {
        stopping_ = ReplaceEnd::RentalCap;
    }
    if (limits_.maxSpendUnits && priceUnits_ && *priceUnits_ > 0) {
        const std::int64_t left = *limits_.maxSpendUnits - spentUnits();
        const std::int64_t affordable = std::max<std::int64_t>(left, 0) / *priceUnits_;
        if (affordable < allowed) {
            allowed = static_cast<int>(affordable);
            stopping_ = ReplaceEnd::SpendCap;
        }
    }
    allowed = std::min(allowed, kBoardMaxRental);
    if (allowed <= 0) {
        if (settled) {
            finish(*stopping_);
        }
        return;
    }
    // Set before renting: a channel may answer before rent() returns.
    renting_ = true;
    rentalLeft_ = allowed;
    if (!board_.rent(project_, allowed)) {
        renting_ = false;
        rentalLeft_ = 0;
        // Another rental is under way (its end looks again), or the board has closed.
        if (board_.closed()) {
            finish(ReplaceEnd::Stopped);
        }
    }
}

void AutoReplace::onEndedWithoutSms(const BoardRow& row) {
    ended_.insert(row.id);
    if (row.held && !row.actionPending) {
        if (limits_.blacklistFailed) {
            board_.blacklist(row.id);
        } else {
            board_.release(row.id);
        }
    }
    replenish();
}

void AutoReplace::finish(ReplaceEnd end) {
    running_ = false;
    stopping_.reset();
    outcome_.end = end;
    outcome_.spentUnits = spentUnits();
    if (inner_ != nullptr) {
        inner_->boardNotice(replaceEndMessage(outcome_, limits_));
    }
}

void AutoReplace::rowAdded(std::size_t index) {
    if (inner_ != nullptr) {
        inner_->rowAdded(index);
    }
    if (!running_ || !renting_) {
        return;
    }
    const BoardRow& row = board_.rows()[index];
    if (!row.number.empty()) {
        ours_.insert(row.id);
        ++outcome_.rentals;
        rentalLeft_ = std::max(rentalLeft_ - 1, 0);
    }
}

void AutoReplace::rowChanged(std::size_t index) {
    if (inner_ != nullptr) {
        inner_->rowChanged(index);
    }
    if (!running_ || index >= board_.rows().size()) {
        return;
    }
    const BoardRow& row = board_.rows()[index];
    if (!ours_.contains(row.id)) {
        return;
    }
    if (!ended_.contains(row.id) && endedWithoutSms(row.state)) {
        onEndedWithoutSms(row);
    } else {
        replenish();  // a number given back is through: the run may end now
    }
}

void AutoReplace::rowsReset() {
    if (inner_ != nullptr) {
        inner_->rowsReset();
    }
    replenish();  // rows of the run may be gone (the service's release-all)
}

void AutoReplace::smsArrived(std::size_t index) {
    if (inner_ != nullptr) {
        inner_->smsArrived(index);
    }
    if (!running_ || index >= board_.rows().size()) {
        return;
    }
    const BoardRow& row = board_.rows()[index];
    if (ours_.contains(row.id) && !ended_.contains(row.id)) {
        ended_.insert(row.id);
        ++outcome_.codes;
        replenish();
    }
}

void AutoReplace::rentalEnded(const RentalOutcome& outcome) {
    if (inner_ != nullptr) {
        inner_->rentalEnded(outcome);
    }
    if (!running_) {
        return;
    }
    if (renting_) {
        renting_ = false;
        rentalLeft_ = 0;
        if (!outcome.refusal.empty()) {
            // Balance, no free number, the most numbers held: renting again cannot cure it.
            stopping_ = ReplaceEnd::Refused;
            outcome_.refusal = outcome.refusal;
        } else if (!outcome.failure.empty()) {
            stopping_ = ReplaceEnd::NoAnswer;
            outcome_.failure = outcome.failure;
        } else if (board_.closed()) {
            stopping_ = ReplaceEnd::Stopped;
        }
    }
    replenish();
}

void AutoReplace::boardNotice(const std::string& message) {
    if (inner_ != nullptr) {
        inner_->boardNotice(message);
    }
}

void AutoReplace::balanceChanged(const std::string& amount) {
    if (inner_ != nullptr) {
        inner_->balanceChanged(amount);
    }
}

void AutoReplace::sideNotice(const std::string& message) {
    if (inner_ != nullptr) {
        inner_->sideNotice(message);
    }
}

}  // namespace vorpa
