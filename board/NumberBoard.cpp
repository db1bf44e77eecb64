#include "board/NumberBoard.h"

#include <algorithm>
#include <utility>

#include "protocol/AccountReply.h"
#include "protocol/CodeReply.h"
#include "protocol/ReleaseReply.h"
#include "protocol/RentalReply.h"
#include "protocol/ReplyRecords.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {
namespace {

constexpr std::string_view kReleasedEverything = "已成功释放所有号码";
constexpr std::string_view kBlacklistFailed = "加黑失败";
constexpr std::string_view kReleasedElsewhere = "号码已在别处释放";

// What a record about `row` is about: its number, project and account.
RecordSubject subjectOf(const BoardRow& row) {
    return {.account = row.account,
            .number = row.number,
            .projectId = row.project.id,
            .projectTitle = row.project.title};
}

}  // namespace

NumberBoard::NumberBoard(AppState& state, BoardChannel& channel, BoardDriver& driver,
                         BoardSettings settings)
    : state_(state),
      channel_(channel),
      driver_(driver),
      settings_(settings),
      schedule_(state.pollWaitMs()),
      self_(std::make_shared<NumberBoard*>(this)) {}

NumberBoard::~NumberBoard() {
    self_.reset();
    driver_.armTimer(std::nullopt);
}

std::optional<std::size_t> NumberBoard::indexOf(RowId id) const {
    const auto it =
        std::find_if(rows_.begin(), rows_.end(), [id](const BoardRow& r) { return r.id == id; });
    if (it == rows_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - rows_.begin());
}

const BoardRow* NumberBoard::row(RowId id) const {
    const auto index = indexOf(id);
    return index ? &rows_[*index] : nullptr;
}

BoardRow* NumberBoard::find(RowId id) {
    const auto index = indexOf(id);
    return index ? &rows_[*index] : nullptr;
}

std::size_t NumberBoard::waitingCount() const {
    return static_cast<std::size_t>(
        std::count_if(rows_.begin(), rows_.end(),
                      [](const BoardRow& r) { return r.state == RowState::Waiting && r.held; }));
}

void NumberBoard::changed(RowId id) {
    if (listener_ == nullptr) {
        return;
    }
    if (const auto index = indexOf(id)) {
        listener_->rowChanged(*index);
    }
}

void NumberBoard::record(std::optional<HistoryEvent> event) {
    if (!event) {
        return;  // the reply records nothing
    }
    // Every record names an account, as the operations' own do: the row's, else the logged-in
    // one.
    if (event->account.empty()) {
        event->account = localToUtf8(state_.login().userId);
    }
    if (event->timeMs == 0) {
        event->timeMs = state_.clock().wallMs();
    }
    state_.history().record(*event);
}

std::string NumberBoard::priceOf(const BoardProject& project) const {
    return project.price.empty() ? state_.projectPrices().priceOf(project.id)
                                 : localToUtf8(project.price);
}

void NumberBoard::queueAction(JobKind kind, RowId row) {
    actions_.push_back({kind, row, {}, {}});
    pump();
}

// Renting.

bool NumberBoard::rent(const BoardProject& project, int count) {
    if (count < 1 || count > kBoardMaxRental || rental_ || closed_) {
        return false;
    }
    rental_ = Rental{project, count, 0};
    actions_.push_back({JobKind::Rent, 0, project, {}});
    pump();
    return true;
}

void NumberBoard::onRentReply(const Job& job, const ServiceReply& reply) {
    const BoardProject& project = job.project;
    BoardRow row;
    row.id = nextId_++;
    row.project = project;
    row.account = job.account;
    row.rentedAtMs = state_.clock().wallMs();
    if (isFailedExchange(reply)) {
        const std::string why = failureReason(reply);
        if (!why.empty()) {
            row.state = RowState::Refused;
            row.failure = why;
            addRow(std::move(row));
        }
        endRental({}, why);
        return;
    }
    RecordSubject subject = subjectOf(row);
    subject.price = priceOf(project);
    std::optional<std::string> number = rentedNumberIn(reply.text);
    if (number && number->empty()) {
        number.reset();  // a number the board could not ask about is no rental
    }
    // Recorded at the row's own time, so that a later run resumes the number with the time the
    // board showed.
    std::optional<HistoryEvent> rental = rentalRecord(reply, number, subject);
    if (rental) {
        rental->timeMs = row.rentedAtMs;
    }
    record(std::move(rental));
    if (!number) {
        // Renting stops at the first refusal; the row says why.
        row.state = RowState::Refused;
        row.refusal = utf8ToLocal(text::untilNul(reply.text));
        const std::string refusal = row.refusal;
        addRow(std::move(row));
        endRental(refusal, {});
        return;
    }
    row.number = *number;
    row.held = true;
    row.nextPollMs = schedule_.nextPollAfter(state_.clock().steadyMs());
    row.roundStartMs = state_.clock().steadyMs();
    const RowId id = row.id;
    bool more = false;
    if (rental_) {
        ++rental_->rented;
        more = rental_->rented < rental_->asked && !closed_;
        if (more) {
            actions_.push_back({JobKind::Rent, 0, rental_->project, {}});
        }
    }
    addRow(std::move(row));
    if (!more) {
        endRental({}, {});
    }
    if (closed_ && settings_.releaseOnClose) {
        release(id);  // rented while the board was closing: it waits for nothing now
    }
}

void NumberBoard::addRow(BoardRow row) {
    rows_.push_back(std::move(row));
    if (listener_ != nullptr) {
        listener_->rowAdded(rows_.size() - 1);
    }
}

RowId NumberBoard::track(const BoardProject& project, std::string number, std::int64_t rentedAtMs) {
    BoardRow row;
    row.id = nextId_++;
    row.project = project;
    row.number = std::move(number);
    row.account = state_.login().userId;
    row.rentedAtMs = rentedAtMs;
    noteLogin();
    row.held = true;
    row.nextPollMs = state_.clock().steadyMs();
    row.roundStartMs = row.nextPollMs;
    const RowId id = row.id;
    addRow(std::move(row));
    pump();
    return id;
}

RowId NumberBoard::resume(const BoardProject& project, std::string number, std::string account,
                          std::int64_t rentedAtMs, int requests) {
    BoardRow row;
    row.id = nextId_++;
    row.project = project;
    row.number = std::move(number);
    row.account = std::move(account);
    row.rentedAtMs = rentedAtMs;
    row.requests = std::clamp(requests, 0, kCodePollMaxRequests - 1);
    noteLogin();
    row.held = true;
    row.nextPollMs = state_.clock().steadyMs();
    // The wait began at the rental, not now: a give-up time counts what it has already waited.
    row.roundStartMs =
        row.nextPollMs - std::max<std::int64_t>(0, state_.clock().wallMs() - rentedAtMs);
    const RowId id = row.id;
    addRow(std::move(row));
    return id;
}

void NumberBoard::endRental(std::string refusal, std::string failure) {
    if (!rental_) {
        return;
    }
    const RentalOutcome outcome{rental_->asked, rental_->rented, std::move(refusal),
                                std::move(failure)};
    rental_.reset();
    std::erase_if(actions_, [](const Job& job) { return job.kind == JobKind::Rent; });
    if (listener_ != nullptr) {
        listener_->rentalEnded(outcome);
    }
}

// Code requests.

void NumberBoard::onPollReply(RowId id, const ServiceReply& reply) {
    BoardRow* row = find(id);
    if (row == nullptr || row->state != RowState::Waiting) {
        return;  // removed or ended meanwhile
    }
    const std::int64_t now = state_.clock().steadyMs();
    const CodeReply read = readCodeReply(reply, row->number);
    if (read.kind == CodeReply::Kind::NoAnswer) {
        // The number has not been asked: the count stays, and the next request follows at the
        // usual pace, so polling goes on once the service answers again.
        row->failure = failureReason(reply);
        row->nextPollMs = schedule_.nextPollAfter(now);
        changed(id);
        return;
    }
    row->failure.clear();
    ++row->requests;
    if (read.kind == CodeReply::Kind::Awaiting) {
        if (ledger_ != nullptr) {
            ledger_->requestsMade(localToUtf8(row->account), localToUtf8(row->number),
                                  row->requests);
        }
        const bool outOfTime =
            settings_.giveUpAfterMs && now - row->roundStartMs >= *settings_.giveUpAfterMs;
        if (row->requests < kCodePollMaxRequests && !outOfTime) {
            row->nextPollMs = schedule_.nextPollAfter(now);
            changed(id);
            return;
        }
        row->state = RowState::GaveUp;
        changed(id);
        if (settings_.releaseOnGiveUp) {
            release(id);  // its reply ends the number in the history
        } else if (ledger_ != nullptr) {
            ledger_->gaveUp(localToUtf8(row->account), localToUtf8(row->number));
        }
        return;
    }
    const std::optional<BoardProject> hold = row->holdFor;
    RecordSubject subject = subjectOf(*row);
    if (hold) {
        // A hold records the project the number is kept for.
        subject.projectId = hold->id;
        subject.projectTitle = hold->title;
        subject.price = priceOf(*hold);
    }
    record(codeRecord(read, hold.has_value(), subject));
    if (read.kind == CodeReply::Kind::Sms) {
        row->sms = utf8ToLocal(read.sms);
        row->code = read.code;
        if (hold) {
            row->project = *hold;
            row->holdFor.reset();
            row->state = RowState::Kept;
        } else {
            row->state = RowState::Arrived;
            row->held = false;
        }
        changed(id);
        if (listener_ != nullptr) {
            if (const auto index = indexOf(id)) {
                listener_->smsArrived(*index);
            }
        }
        return;
    }
    if (read.notHeld()) {
        // Released by the main window, another program or the service itself.
        row->state = RowState::Released;
        row->held = false;
        row->notice = utf8ToLocal(kReleasedElsewhere);
    } else {
        row->state = RowState::Refused;
        row->refusal = utf8ToLocal(text::untilNul(reply.text));
    }
    changed(id);
}

// Row actions.

bool NumberBoard::release(RowId id) {
    BoardRow* row = find(id);
    if (row == nullptr || !takesRelease(*row)) {
        return false;
    }
    row->actionPending = true;
    changed(id);
    queueAction(JobKind::Release, id);
    return true;
}

void NumberBoard::onReleaseReply(RowId id, const ServiceReply& reply) {
    BoardRow* row = find(id);
    if (isFailedExchange(reply)) {
        if (row != nullptr) {
            row->failure = failureReason(reply);
            changed(id);
        }
        return;  // a failed exchange records nothing
    }
    const bool released = isReleasedReply(reply.text);
    if (row == nullptr) {
        record(outcomeRecord(HistoryKind::Release, reply, released, {}));
        return;
    }
    record(outcomeRecord(HistoryKind::Release, reply, released,
                         {.account = row->account, .number = row->number}));
    row->failure.clear();
    if (released || refusalOutcome(reply.text) == kNotHeldKeyword) {
        // Either way the service holds it no more.
        row->state = RowState::Released;
        row->held = false;
        row->notice = released ? std::string() : utf8ToLocal(kNothingToReleaseMessage);
    } else {
        row->notice = utf8ToLocal(kNothingToReleaseMessage);
    }
    changed(id);
}

bool NumberBoard::blacklist(RowId id) {
    BoardRow* row = find(id);
    if (row == nullptr || !takesBlacklist(*row)) {
        return false;
    }
    row->actionPending = true;
    changed(id);
    queueAction(JobKind::Blacklist, id);
    return true;
}

void NumberBoard::onBlacklistReply(RowId id, const ServiceReply& reply) {
    BoardRow* row = find(id);
    if (isFailedExchange(reply)) {
        if (row != nullptr) {
            row->failure = failureReason(reply);
            changed(id);
        }
        return;
    }
    if (row == nullptr) {
        return;
    }
    const bool blacklisted = isBlacklistedReply(reply.text);
    record(outcomeRecord(HistoryKind::Blacklist, reply, blacklisted, subjectOf(*row)));
    row->failure.clear();
    if (blacklisted) {
        // Blacklisting gives the number up: it is asked for no more.
        row->state = RowState::Blacklisted;
        row->held = false;
        row->notice.clear();
    } else {
        row->notice = utf8ToLocal(kBlacklistFailed);
    }
    changed(id);
}

bool NumberBoard::keepFor(RowId id, const BoardProject& next) {
    BoardRow* row = find(id);
    if (row == nullptr || closed_ || next.id.empty() || !takesKeep(*row)) {
        return false;
    }
    row->holdFor = next;
    if (row->state == RowState::Kept) {
        startRound(*row);
    }
    changed(id);
    pump();
    return true;
}

bool NumberBoard::askAgain(RowId id) {
    BoardRow* row = find(id);
    if (row == nullptr || closed_ || !takesAskAgain(*row)) {
        return false;
    }
    startRound(*row);
    changed(id);
    pump();
    return true;
}

// A new round of code requests for `row`, the first at once, as a click on 自动获取短信 starts.
void NumberBoard::startRound(BoardRow& row) {
    row.state = RowState::Waiting;
    row.requests = 0;
    row.refusal.clear();
    row.notice.clear();
    row.nextPollMs = state_.clock().steadyMs();
    row.roundStartMs = row.nextPollMs;
}

// Board actions.

bool NumberBoard::releaseAll() {
    bool any = false;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        any = release(rows_[i].id) || any;
    }
    return any;
}

void NumberBoard::releaseEverything() {
    queueAction(JobKind::ReleaseEverything, 0);
}

void NumberBoard::onReleaseEverythingReply(const Job& job, const ServiceReply& reply) {
    if (isFailedExchange(reply)) {
        if (listener_ != nullptr) {
            listener_->boardNotice(failureReason(reply));
        }
        return;
    }
    const bool released = isReleasedReply(reply.text);
    record(outcomeRecord(HistoryKind::ReleaseAll, reply, released, {.account = job.account}));
    if (released) {
        // Numbers rented under another login are not that account's.
        std::erase_if(rows_, [&](const BoardRow& row) { return row.account == job.account; });
        if (listener_ != nullptr) {
            listener_->rowsReset();
        }
    }
    if (listener_ != nullptr) {
        listener_->boardNotice(
            utf8ToLocal(released ? kReleasedEverything : kNothingToReleaseMessage));
    }
}

void NumberBoard::refreshBalance() {
    queueAction(JobKind::Balance, 0);
}

void NumberBoard::removeFinished() {
    const auto removed = std::erase_if(rows_, isFinished);
    if (removed > 0 && listener_ != nullptr) {
        listener_->rowsReset();
    }
}

void NumberBoard::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    endRental({}, {});
    if (settings_.releaseOnClose) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const BoardRow& row = rows_[i];
            if (row.state == RowState::Waiting || row.state == RowState::Kept) {
                release(row.id);
            }
        }
    }
    pump();
}

void NumberBoard::reopen() {
    closed_ = false;
    pump();
}

// The exchanges.

void NumberBoard::wake() {
    pump();
}

void NumberBoard::pump() {
    if (pumping_) {
        pumpAgain_ = true;
        return;
    }
    pumping_ = true;
    do {
        pumpAgain_ = false;
        startNext();
    } while (pumpAgain_);
    pumping_ = false;
}

void NumberBoard::startNext() {
    if (inFlight_) {
        return;
    }
    while (!actions_.empty()) {
        const Job job = actions_.front();
        actions_.pop_front();
        if (job.kind == JobKind::Release) {
            BoardRow* row = find(job.row);
            if (row == nullptr) {
                continue;  // emptied away meanwhile
            }
            if (!row->held) {
                row->actionPending = false;  // its SMS came (and released it) meanwhile
                changed(job.row);
                continue;
            }
        } else if (job.kind == JobKind::Blacklist && find(job.row) == nullptr) {
            continue;
        }
        send(job, bodyFor(job));
        return;
    }
    if (closed_) {
        driver_.armTimer(std::nullopt);
        return;
    }
    const std::int64_t now = state_.clock().steadyMs();
    const PollChoice choice = schedule_.choose(rows_, now);
    if (!choice.row) {
        driver_.armTimer(choice.wakeAtMs);
        return;
    }
    schedule_.started(now);
    const Job job{JobKind::Poll, rows_[*choice.row].id, {}, {}};
    send(job, bodyFor(job));
}

void NumberBoard::noteLogin() {
    const LoginState& login = state_.login();
    if (!login.loggedIn()) {
        return;
    }
    LoginState& known = logins_[login.userId];
    if (known.token != login.token) {
        known = login;
    }
}

const LoginState& NumberBoard::loginFor(const BoardRow* target) const {
    const LoginState& current = state_.login();
    if (target == nullptr || target->account == current.userId) {
        return current;
    }
    const auto known = logins_.find(target->account);
    return known != logins_.end() ? known->second : current;
}

std::string NumberBoard::bodyFor(const Job& job) const {
    const LoginState& login = state_.login();
    const BoardRow* target = row(job.row);
    switch (job.kind) {
        case JobKind::Rent:
            return numberRequestBody(login, job.project.id);
        case JobKind::Poll:
            return target->holdFor
                       ? codeRequestBody(loginFor(target), target->number, AfterCode::Hold,
                                         target->holdFor->id)
                       : codeRequestBody(loginFor(target), target->number, AfterCode::Release, "");
        case JobKind::Release:
            return releaseBody(loginFor(target), target->number);
        case JobKind::Blacklist:
            return blacklistBody(loginFor(target), target->project.id, target->number);
        case JobKind::ReleaseEverything:
            return releaseAllBody(login);
        case JobKind::Balance:
            return balanceRequestBody(login);
    }
    return {};
}

void NumberBoard::send(Job job, std::string body) {
    inFlight_ = true;
    noteLogin();
    job.account = state_.login().userId;
    driver_.armTimer(std::nullopt);
    const std::weak_ptr<NumberBoard*> self = self_;
    channel_.send(std::move(body), [self, job](ServiceReply reply) {
        if (const auto alive = self.lock()) {
            (*alive)->onReply(job, reply);
        }
    });
}

void NumberBoard::onReply(const Job& job, const ServiceReply& reply) {
    inFlight_ = false;
    if (job.kind == JobKind::Release || job.kind == JobKind::Blacklist) {
        if (BoardRow* row = find(job.row)) {
            row->actionPending = false;
        }
    }
    switch (job.kind) {
        case JobKind::Rent:
            onRentReply(job, reply);
            break;
        case JobKind::Poll:
            onPollReply(job.row, reply);
            break;
        case JobKind::Release:
            onReleaseReply(job.row, reply);
            break;
        case JobKind::Blacklist:
            onBlacklistReply(job.row, reply);
            break;
        case JobKind::ReleaseEverything:
            onReleaseEverythingReply(job, reply);
            break;
        case JobKind::Balance:
            if (listener_ != nullptr) {
                if (isFailedExchange(reply)) {
                    listener_->boardNotice(failureReason(reply));
                } else {
                    listener_->balanceChanged(balanceInReply(reply.text));
                }
            }
            break;
    }
    pump();
}

}  // namespace vorpa
