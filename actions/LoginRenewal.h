#pragma once

// Requests that outlive a lapsed login. When the service answers "not_login", the kept account
// and password (AppState::keptLogin) log in again once, and the request goes out again with the
// new token; a second "not_login" in a row stops renewing (until the user logs in again) and the
// reply stays the refusal it was, for the caller to read as before. Every request of the
// program goes through here: the account and number actions, the main window's polling, the
// number board and vorpa-cli.
//
// Two requests meeting the lapse together lead to one login: a request sent with a token that
// has been renewed since goes out again with the new one, and a request meeting the lapse while
// a renewal is on the wire waits for it.

#include <functional>
#include <string>
#include <string_view>

#include "protocol/ServiceReply.h"
#include "state/AppState.h"

namespace vorpa {

// Whether `reply` says the login has lapsed: the answer is "not_login" (blanks around it
// aside). A keyword inside other text, such as an SMS, renews nothing.
bool answersNotLogin(const ServiceReply& reply);

// AppState::request, renewing a lapsed login once.
ServiceReply requestRenewingLogin(AppState& state, ClientName client, std::string body,
                                  ReplyKeeping keeping);

// AppState::startRequest, renewing a lapsed login once; `done` gets the last reply.
void startRequestRenewingLogin(AppState& state, ClientName client, std::string body,
                               std::function<void(ServiceReply)> done);

// What the user is told when renewing stopped (UTF-8).
std::string_view renewalStopMessage(RenewalStop why, bool english = false);

}  // namespace vorpa
