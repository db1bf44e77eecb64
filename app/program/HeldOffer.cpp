#include "app/program/HeldOffer.h"

#include <utility>

#include "app/program/MigrationWatch.h"
#include "board/HeldResume.h"

namespace vorpa {

// Passes every record on (claiming rentals and holds); an accepted login asks for the offer
// once the operation that logged in has returned to the event loop.
class HeldOffer::Recorder final : public HistoryRecorder {
  public:
    Recorder(HeldOffer& offer, HistoryRecorder& history, HeldLedger& ledger)
        : offer_(offer), claiming_(history, ledger) {}

    bool record(const HistoryEvent& event) override {
        const bool kept = claiming_.record(event);
        if (event.kind == HistoryKind::Login && event.outcome == kOutcomeOk) {
            QTimer::singleShot(0, &offer_,
                               [offer = &offer_, account = event.account, service = event.service] {
                                   offer->offerFor(account, service);
                               });
        }
        return kept;
    }
    std::string takeNotice(bool english) override { return claiming_.takeNotice(english); }

  private:
    HeldOffer& offer_;
    ClaimingRecorder claiming_;
};

HeldOffer::HeldOffer(ProgramBoard& board, HistoryStore* store, HistoryRecorder& history)
    : board_(board) {
    if (store == nullptr) {
        recorder_ = std::make_unique<Recorder>(*this, history, noLedger_);
        return;
    }
    store_ = store;
    held_ = std::make_unique<HeldNumberStore>(*store, OwnerIdentity::ofThisProcess());
    recorder_ = std::make_unique<Recorder>(*this, history, *held_);
    board_.board().setLedger(held_.get());
    heartbeat_.setInterval(static_cast<int>(kHeartbeatMs));
    connect(&heartbeat_, &QTimer::timeout, this, [this] { held_->heartbeat(); });
    heartbeat_.start();
    migrationDone_.setInterval(MigrationWatch::kLookMs);
    connect(&migrationDone_, &QTimer::timeout, this, [this] {
        if (store_->migrationPercent() < 0) {
            migrationDone_.stop();
            offerFor(waitingAccount_, waitingService_);
        }
    });
}

HeldOffer::~HeldOffer() {
    board_.board().setLedger(nullptr);
}

HistoryRecorder& HeldOffer::recorder() {
    return *recorder_;
}

HeldLedger& HeldOffer::ledger() {
    if (held_) {
        return *held_;
    }
    return noLedger_;
}

void HeldOffer::attach(HeldOfferLabel* label) {
    labels_.emplace_back(label);
    connect(label, &HeldOfferLabel::resumeAsked, this, &HeldOffer::resume);
    connect(label, &HeldOfferLabel::releaseAsked, this, &HeldOffer::releaseAll);
    label->offer(static_cast<int>(offered_.size()));
}

void HeldOffer::offerFor(const std::string& account, const std::string& service) {
    if (!held_) {
        return;
    }
    if (store_->migrationPercent() >= 0) {
        waitingAccount_ = account;
        waitingService_ = service;
        migrationDone_.start();
        offered_.clear();
        show();
        return;
    }
    offered_ = held_->unowned(account, service);
    show();
}

void HeldOffer::show() {
    std::erase_if(labels_, [](const QPointer<HeldOfferLabel>& label) { return label.isNull(); });
    for (const QPointer<HeldOfferLabel>& label : labels_) {
        label->offer(static_cast<int>(offered_.size()));
    }
}

std::vector<RowId> HeldOffer::takeOffered() {
    std::vector<RowId> rows;
    if (held_) {
        rows = resumeHeld(board_.board(), *held_, offered_);
    }
    offered_.clear();
    show();
    return rows;
}

void HeldOffer::resume() {
    if (takeOffered().empty()) {
        return;
    }
    board_.board().wake();
    if (showBoard_) {
        showBoard_();
    }
}

void HeldOffer::releaseAll() {
    for (const RowId row : takeOffered()) {
        board_.release(row);
    }
}

void HeldOffer::retire() {
    heartbeat_.stop();
    if (held_) {
        held_->retire();
    }
}

}  // namespace vorpa
