#pragma once

#include <string>
#include <vector>

namespace vorpa::cli {

// The whole of vorpa-cli: `arguments` is the command line after the program name. Returns the
// exit status.
int runProgram(const std::vector<std::string>& arguments);

}  // namespace vorpa::cli
