#pragma once

// How long a reply can be, by what was asked: the service's answers are short texts (an SMS, a
// number, a keyword, a balance), so a reply far longer than that is malformed and refused
// before it fills memory or the history. The project list alone may run to megabytes; it keeps
// the channel's own cap (ChannelLimits::maxBodyBytes).

#include <cstddef>
#include <optional>
#include <string_view>

namespace vorpa {

// A code reply: the SMS itself, which is short.
inline constexpr std::size_t kCodeReplyLimit = std::size_t{64} << 10;
// The numbers being received: one short line per number held.
inline constexpr std::size_t kReceivingListLimit = std::size_t{1} << 20;
// Every other action's reply: a number, a keyword, a login, an amount.
inline constexpr std::size_t kShortReplyLimit = std::size_t{64} << 10;

// The limit for the reply to the form body `body` ("action=NAME&..."); nothing for the project
// list, which only the channel's cap bounds.
std::optional<std::size_t> replyLimitFor(std::string_view body);

}  // namespace vorpa
