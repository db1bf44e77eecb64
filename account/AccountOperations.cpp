#include "account/AccountOperations.h"

namespace vorpa {

void showBalance(AppState&, MainWindow&) {}
void checkDownline(AppState&, MainWindow&) {}
void transferBalance(AppState&, MainWindow&) {}
void openRegistrationPage(AppState&, MainWindow&) {}

}  // namespace vorpa
