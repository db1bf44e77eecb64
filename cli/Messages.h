#pragma once

// The status messages vorpa-cli writes to standard error: the desktop's own texts in Chinese,
// or English ones when the user asks for them (--lang en). All UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

#include "service/ExchangeFailure.h"

namespace vorpa::cli {

enum class Language { Chinese, English };

enum class Message {
    LoginAccepted,
    LoginRefused,
    ReleasedAll,
    Released,
    NothingToRelease,
    Blacklisted,
    BlacklistFailed,
    BlacklistCleared,
    ClearFailed,
    IsDownline,
    NotDownline,
    Transferred,
    TransferFailed,
    LoggedOut,
    NoNumber,
    NoCodeInSms,
    Interrupted,
    ReleasedAfterInterrupt,
    NoSessionNumbers,
    NoSmsOnNumber,  // followed by the number and why
    SessionNumbersReleased,
    RefusedReply,  // followed by the reply
    NoHeldNumbers,
    HistoryOffNoHeld,
    OwnedElsewhere,  // followed by the number
};

std::string_view messageText(Message message, Language language);

// The keyword table's message of row `row`.
std::string_view keywordMessage(std::size_t row, Language language);

// "当前余额为:12.50元" or "Balance: 12.50".
std::string balanceMessage(std::string_view amountUtf8, Language language);

// "等待短信 3/37" or "waiting for the SMS 3/37".
std::string waitProgress(int request, int maxRequests, Language language);

// Why an exchange brought no answer, naming the endpoint; empty for a good answer.
std::string failureMessage(const ExchangeFailure& failure, Language language);

}  // namespace vorpa::cli
