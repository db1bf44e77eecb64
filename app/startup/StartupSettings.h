#pragma once

// The settings the program starts with: the service address from the environment, pz.ini beside
// the executable, and the product's pause between two code requests.

#include <string_view>

#include "state/AppState.h"

namespace vorpa {

// The settings of a client whose executable lies in `executableDir` (a file-system path).
AppSettings startupSettings(std::string_view executableDir);

}  // namespace vorpa
