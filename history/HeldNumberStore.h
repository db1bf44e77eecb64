#pragma once

// The numbers still held, as the history file knows them: every rental or hold whose number
// has not been seen to end (released, blacklisted, given up, its SMS received and the number
// released, refused as not held), with the code requests made so far and the running program
// that polls it, if any. One program's view: it owns what it claims, heartbeats while it runs,
// and offers or takes over what no running program owns. Claiming is one transaction on the
// file, so that two programs never poll one number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/HeldLedger.h"
#include "history/HistoryStore.h"
#include "history/OwnerIdentity.h"

namespace vorpa {

// One held number (UTF-8 texts).
struct HeldNumber {
    std::int64_t rowId = 0;  // the rental's or hold's history row
    std::string account;
    std::string service;
    std::string projectId;
    std::string projectTitle;
    std::string price;
    std::string number;
    std::int64_t rentedAtMs = 0;  // the rental's (or the hold's) time
    int requests = 0;             // code requests in its current round
    // Its owner: empty when none; `ownerLive` whether that program still runs, `mine` whether
    // it is this one.
    std::string owner;
    std::string ownerHost;
    std::int64_t ownerPid = 0;
    bool ownerLive = false;
    bool mine = false;

    // Whether a running program polls it (this one or another).
    bool owned() const { return mine || ownerLive; }
};

class HeldNumberStore final : public HeldLedger {
  public:
    // `store` outlives this. `me` is this program.
    HeldNumberStore(HistoryStore& store, OwnerIdentity me);

    const OwnerIdentity& identity() const { return me_; }

    // The numbers `account` holds at `service` (an empty service: at every service), oldest
    // first, one row per number (its newest rental or hold).
    std::vector<HeldNumber> held(std::string_view account, std::string_view service) const;
    // Those of them no running program owns: what a login offers.
    std::vector<HeldNumber> unowned(std::string_view account, std::string_view service) const;
    // Takes over the row when no running program owns it: true when this program owns it now.
    bool claimRow(std::int64_t rowId);

    // HeldLedger.
    bool claim(std::string_view account, std::string_view number) override;
    void requestsMade(std::string_view account, std::string_view number, int requests) override;
    void gaveUp(std::string_view account, std::string_view number) override;

    // This program still runs: its heartbeat (every kHeartbeatMs).
    void heartbeat();
    // This program ends: what it owned is owned by nobody now, for the next run to offer.
    void retire();

  private:
    HistoryStore& store_;
    OwnerIdentity me_;
    // When this program's heartbeat was last written (the store's clock): the request counts
    // carry it along when it is due, so that a polling program needs no timer for it.
    std::int64_t lastHeartbeatMs_ = 0;
};

}  // namespace vorpa
