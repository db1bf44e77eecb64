#include "numbers/SmsArrival.h"

#include "protocol/CodeReply.h"
#include "util/Encoding.h"
#include "util/IniFile.h"
#include "util/Text.h"
#include "util/VerificationCode.h"

namespace vorpa {

bool readSmsAnnouncementSwitch(const std::string& settingsFilePath) {
    // The file is GBK like every text of the program: "提醒" and "通知" written out in GBK, as
    // start-up converts nothing (the code-page tables are built on their first use).
    const std::string value =
        readIniValue(settingsFilePath, "\xCC\xE1\xD0\xD1", "\xCD\xA8\xD6\xAA");
    return value != "0";
}

void announceArrivedSms(AppState& state, MainWindow& window, std::string_view number,
                        std::string_view reply) {
    if (!state.announceSms() || !window.isOpen() || !isArrivedSms(reply) ||
        !text::equal(window.editText(ControlId::编辑框_短信内容), reply)) {
        return;
    }
    if (text::equal(state.announcedNumber, number) && text::equal(state.announcedSms, reply)) {
        return;  // announced already: a nested polling, or a second poll of the same SMS
    }
    state.announcedNumber = number;
    state.announcedSms = reply;
    window.announceSms(reply, findVerificationCode(reply, number));
}

}  // namespace vorpa
