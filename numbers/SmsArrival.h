#pragma once

// What follows when a reply of the code polling brings an SMS: the user is told on the desktop
// at once, once per arrival, unless pz.ini turns that off (AppState::announceSms), and whoever
// listens to AppState::codeArrived (the code hook) hears of it, once per arrival too.

#include <string_view>

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// Announces the SMS a reply of the polling has just put into the SMS box. `reply` is the
// converted reply, sent for `number`; it is announced only when the box shows it, it is an SMS,
// the same SMS has not been announced for that number already (a nested polling, or a number
// kept for a second message, may get it again), and announcing is on.
void announceArrivedSms(AppState& state, MainWindow& window, std::string_view number,
                        std::string_view reply);

}  // namespace vorpa
