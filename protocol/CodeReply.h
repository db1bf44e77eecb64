#pragma once

// Asking for a rented number's SMS (getVcodeAndReleaseMobile, getVcodeAndHoldMobilenum) and
// reading the reply: one reading for the main window's polling, the number board and vorpa-cli.

#include <string>
#include <string_view>

#include "protocol/LoginState.h"
#include "protocol/ServiceReply.h"

namespace vorpa {

// The polling rule: ask, and while the reply is exactly "not_receive" ask again after a pause,
// at most this many times; there is no pause after the last request.
inline constexpr int kCodePollMaxRequests = 37;

// What becomes of the number once its SMS has been read.
enum class AfterCode {
    Release,  // getVcodeAndReleaseMobile
    Hold,     // getVcodeAndHoldMobilenum: kept for a second SMS under the next project
};

// The body that asks for the SMS of `number`: getVcodeAndReleaseMobile, or
// getVcodeAndHoldMobilenum with `projectId` as next_pid.
std::string codeRequestBody(const LoginState& login, std::string_view number, AfterCode after,
                            std::string_view projectId);

// Whether a code reply (converted or not: the text is ASCII) asks for another request: it is
// exactly "not_receive", nothing before or after.
bool isAwaitingSms(std::string_view reply);

// Whether `text` (GBK), a reply as the SMS box shows it, is an SMS: it is not empty and holds no
// result keyword ("not_receive" is one).
bool isArrivedSms(std::string_view text);

// "等待短信 3/37" (UTF-8): the progress while request `request` of `maxRequests` is made.
std::string codePollingProgress(int request, int maxRequests = kCodePollMaxRequests);

// The result keyword of a code request for a number this account does not hold (any more).
inline constexpr std::string_view kNotHeldKeyword = "not_found_moblie";

// A code reply, read.
struct CodeReply {
    enum class Kind {
        NoAnswer,  // a failed exchange: the number was not asked, nothing is recorded
        Awaiting,  // "not_receive": ask again
        Sms,       // the SMS has arrived
        Refused,   // a result keyword (or an unreadable answer): the polling ends
    };
    Kind kind = Kind::NoAnswer;
    // Sms: the text as received, UTF-8 (through GBK only when the service sent no valid UTF-8),
    // so that characters GBK lacks, such as emoji, are kept.
    std::string sms;
    // Sms: the verification code found in it (ASCII digits), or empty.
    std::string code;
    // Refused: the result keyword the reply holds, or kOutcomeRefused.
    std::string outcome;

    // Refused because the service holds the number no more (released elsewhere).
    bool notHeld() const { return kind == Kind::Refused && outcome == kNotHeldKeyword; }
};

// Reads the reply to a code request for `rentedNumber` (GBK; its digits are never taken for the
// code).
CodeReply readCodeReply(const ServiceReply& reply, std::string_view rentedNumber);

}  // namespace vorpa
