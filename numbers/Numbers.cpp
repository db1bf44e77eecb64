#include "numbers/CodePolling.h"
#include "numbers/NumberRelease.h"
#include "numbers/NumberRental.h"

namespace vorpa {

void getNumber(AppState&, MainWindow&) {}
std::string requestNumber(AppState&, std::string_view) {
    return {};
}
void showReceivingList(AppState&, MainWindow&) {}
std::string requestReceivingList(AppState&, std::string_view) {
    return {};
}
void pollVerificationCode(AppState&, MainWindow&) {}
std::string requestCode(AppState&, bool, std::string_view) {
    return {};
}
bool responsiveWait(MainWindow& window, long long, int) {
    return window.isOpen();
}
void releaseAllNumbers(AppState&, MainWindow&) {}
void releaseNumber(AppState&, MainWindow&) {}
void blacklistNumber(AppState&, MainWindow&) {}
void clearBlacklist(AppState&, MainWindow&) {}
bool requestReleaseAll(AppState&) {
    return false;
}
bool requestRelease(AppState&) {
    return false;
}
std::int32_t requestBlacklist(AppState&, std::string_view) {
    return 0;
}
std::int32_t requestClearBlacklist(AppState&, std::string_view) {
    return 0;
}

}  // namespace vorpa
