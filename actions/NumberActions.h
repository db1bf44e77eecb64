#pragma once

// The number actions on the program's state, without a window: each sends its body with the
// login state, reads the reply with the protocol's rules and records what it means in the
// history. The main window's buttons and vorpa-cli both run them.

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/CodeReply.h"
#include "state/AppState.h"

namespace vorpa {

// Sends getMobilenum; returns the rented number (which becomes the current number) or, for a
// reply without "|", the whole reply. The history records the rental, or the refusal, under
// `projectTitle` (GBK; empty when the caller does not know it) and the project list's price.
std::string requestNumber(AppState& state, std::string_view projectId,
                          std::string_view projectTitle = {});

// getRecvingInfo: the numbers being received, as the reply gives them.
std::string requestReceivingList(AppState& state, std::string_view projectId);

// Sends codeRequestBody for the current number; returns the reply as received. With Hold,
// `projectId` is the next project. `request` is its place in the polling's round (1 to
// kCodePollMaxRequests; 0: not counted): when the service answers that the SMS has not come
// yet, the number's request count is kept (AppState::heldLedger), so that a run that takes the
// number over knows the tries left.
std::string requestCode(AppState& state, AfterCode after, std::string_view projectId,
                        int request = 0);

bool requestReleaseAll(AppState& state);
bool requestRelease(AppState& state);
std::int32_t requestBlacklist(AppState& state, std::string_view projectId);
std::int32_t requestClearBlacklist(AppState& state, std::string_view projectId);

}  // namespace vorpa
