#include "numbers/SmsArrival.h"

#include "protocol/CodeReply.h"
#include "util/Text.h"
#include "util/VerificationCode.h"

namespace vorpa {

void announceArrivedSms(AppState& state, MainWindow& window, std::string_view number,
                        std::string_view reply) {
    const bool told = state.announceSms() || state.codeArrived;
    if (!told || !window.isOpen() || !isArrivedSms(reply) ||
        !text::equal(window.editText(ControlId::编辑框_短信内容), reply)) {
        return;
    }
    if (text::equal(state.announcedNumber, number) && text::equal(state.announcedSms, reply)) {
        return;  // announced already: a nested polling, or a second poll of the same SMS
    }
    state.announcedNumber = number;
    state.announcedSms = reply;
    const std::string code = findVerificationCode(reply, number);
    if (state.codeArrived) {
        state.codeArrived(number, code, reply, window.editText(ControlId::编辑框_项目ID));
    }
    if (state.announceSms()) {
        window.announceSms(reply, code);
    }
}

}  // namespace vorpa
