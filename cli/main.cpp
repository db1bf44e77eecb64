// vorpa-cli: the service from a shell, for scripts.

#include <string>
#include <vector>

#include "cli/Program.h"

int main(int argc, char* argv[]) {
    return vorpa::cli::runProgram(std::vector<std::string>(argv + 1, argv + argc));
}
