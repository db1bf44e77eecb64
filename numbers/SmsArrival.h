#pragma once

// What follows when the code polling ends with an SMS: the user is told on the desktop, once
// per arrival, unless pz.ini turns that off.

#include <string>
#include <string_view>

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// pz.ini [提醒] 通知: "0" turns the announcement (desktop notice and taskbar alert) off; a missing
// file, section or key, or any other value leaves it on.
bool readSmsAnnouncementSwitch(const std::string& settingsFilePath);

// Whether a polling that ends with `text` (GBK) in the SMS box ended with an SMS: the text is
// not empty and holds no result keyword ("not_receive" is one).
bool isArrivedSms(std::string_view text);

// Announces the SMS a polling ended with. `reply` is the converted reply of the polling's own
// last request, sent for `number`; it is announced only when the SMS box still shows it (a
// command run during the last wait may have replaced it), it is an SMS, the same SMS has not
// been announced for that number already, and announcing is on.
void announceArrivedSms(AppState& state, MainWindow& window, std::string_view number,
                        std::string_view reply);

}  // namespace vorpa
