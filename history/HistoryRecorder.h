#pragma once

// What the operations tell the history: one event per accepted login, rental, arrived SMS,
// release, blacklist, hold and transfer. The operations record through this interface alone
// (AppState hands it to them), so the tests see every record and the desktop and vorpa-cli
// record alike. Never a password or token.

#include <cstdint>
#include <string>
#include <string_view>

namespace vorpa {

enum class HistoryKind {
    Login,           // account, service
    Rental,          // account, projectId, projectTitle, price, number (none when refused)
    Sms,             // number, sms, code; outcome: what the same reply did to the number
                     // (kOutcomeOk: nothing, kOutcomeReleased, or kOutcomeHeld for the next
                     // project in projectId/projectTitle/price), or the refusal
    Release,         // number, outcome
    ReleaseAll,      // account, outcome (the service gave back every number the account held)
    Blacklist,       // number, projectId, outcome
    ClearBlacklist,  // projectId, outcome
    Hold,            // number, projectId, projectTitle, price (the next project), outcome
    Transfer,        // peer, amount, outcome
};

// The outcome of an action that succeeded. Any other outcome is the result keyword the service
// answered with ("max_count_disable", ...), or kOutcomeRefused for a refusal without one.
inline constexpr std::string_view kOutcomeOk = "ok";
inline constexpr std::string_view kOutcomeRefused = "refused";
// What became of a rented number: given back, blacklisted (which gives it back too), or kept
// for the next project's SMS.
inline constexpr std::string_view kOutcomeReleased = "released";
inline constexpr std::string_view kOutcomeBlacklisted = "blacklisted";
inline constexpr std::string_view kOutcomeHeld = "held";
// The service's word for a number it does not hold (for this account): a code request or a
// release that meets it ends the rental on record with it as the outcome.
inline constexpr std::string_view kOutcomeNotHeld = "not_found_moblie";

// One event. Every text is UTF-8 (the operations convert from the code page); a field an event
// kind does not use stays empty.
struct HistoryEvent {
    HistoryKind kind = HistoryKind::Login;
    // Milliseconds since the Unix epoch; 0 lets the recorder stamp it with its own clock.
    std::int64_t timeMs = 0;
    std::string account = {};
    std::string service = {};
    std::string projectId = {};
    std::string projectTitle = {};
    std::string price = {};  // the project's price as the service gave it; empty when unknown
    std::string number = {};
    std::string sms = {};
    std::string code = {};
    std::string peer = {};
    std::string amount = {};
    std::string outcome = std::string(kOutcomeOk);
};

// The stable name of a kind ("login", "rental", "sms", "release", "release-all", "blacklist",
// "clear-blacklist", "hold", "transfer"): what the store keeps and what scripts read.
std::string_view historyKindName(HistoryKind kind);

class HistoryRecorder {
  public:
    virtual ~HistoryRecorder() = default;

    // Keeps `event`. False when it could not be saved (the action itself is not affected).
    virtual bool record(const HistoryEvent& event) = 0;

    // A message the user should see once about the history itself (for example: its file was
    // damaged and has been moved aside), in Chinese or English; empty when there is none or it
    // was taken already.
    virtual std::string takeNotice(bool english) {
        (void)english;
        return {};
    }
};

// Records nothing: recording turned off, or no history at all.
class NoHistory final : public HistoryRecorder {
  public:
    bool record(const HistoryEvent&) override { return true; }
};

}  // namespace vorpa
