#pragma once

// The program run for each code ([提醒] 命令, `vorpa-cli --exec`): which file may run, and
// starting it. util/HookRunner.h watches the runs.
//
// Only a program the user can trust is run, by the rule the settings file keeps: an absolute
// path to a regular file, owned by the user or root, that nobody else may write.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "util/FileDescriptor.h"

namespace vorpa {

// The variables a run adds to its clean environment, NAME and value.
using HookEnvironment = std::vector<std::pair<std::string, std::string>>;

// The program's file, looked at once.
struct CheckedHookProgram {
    std::string path;
    FileDescriptor file;  // valid when every check held
    std::string problem;  // why it may not run; empty when it may
};

// Looks at `program` by the rule above; a link is followed, and the file it leads to must keep
// the rule.
CheckedHookProgram checkHookProgram(const std::string& program);

// Why `program` may not be run ("... is not an absolute path", "... can be written by other
// users (mode 0777)"); empty when it may.
std::string hookProgramProblem(const std::string& program);

struct StartedHook {
    pid_t pid = -1;       // the run, not reaped yet; -1 when it did not start
    std::string problem;  // why it did not start
};

// Starts the checked program without a shell (an argv of its path alone), with a clean
// environment (PATH, HOME and LANG, then `variables`, nothing inherited), its standard input
// empty and its standard output on this program's standard error, in a process group of its own
// (a timeout ends what it started too, and Ctrl+C on the terminal reaches only this program).
StartedHook startHookProgram(const CheckedHookProgram& program, const HookEnvironment& variables);

}  // namespace vorpa
