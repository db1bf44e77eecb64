#pragma once

// Renting a number (getMobilenum) and the list of numbers being received (getRecvingInfo).

#include <optional>
#include <string>
#include <string_view>

#include "protocol/LoginState.h"

namespace vorpa {

// The getMobilenum body: rent a number for `projectId`.
std::string numberRequestBody(const LoginState& login, std::string_view projectId);

// The number a getMobilenum reply rents: the text before its first "|" (empty when the reply
// begins with one). Nothing for a reply without "|": a result keyword, or a failed exchange.
std::optional<std::string> rentedNumberIn(std::string_view reply);

// The getRecvingInfo body: the numbers being received for `projectId` ("0": every project).
std::string receivingListBody(const LoginState& login, std::string_view projectId);

}  // namespace vorpa
