#pragma once

// The verification SMS that arrives on a rented number.

#include <random>
#include <string>

#include "sim/SimData.h"

namespace vorpa::sim {

// A random code of 4 to 6 digits.
std::string randomCode(std::mt19937_64& random);

// The project's SMS template with "{code}" replaced, or a generic text naming the project.
std::string smsText(const SimProject& project, const std::string& code);

}  // namespace vorpa::sim
