#pragma once

// What the program does with memory that held a password: overwrite it once the password has
// gone out, and keep the process out of core dumps (and from other processes of the same user
// attaching to read it) while it holds one.

#include <string>

namespace vorpa {

// Overwrites every byte of the string's buffer, the spare capacity beyond its size included,
// with zeros the compiler may not leave out; the string is empty afterwards and keeps its buffer.
void wipe(std::string& text);

// Marks the process not dumpable (PR_SET_DUMPABLE 0): no core file, no ptrace by the same user,
// /proc/PID/mem unreadable to others. It stays so until the process ends: copies beyond the
// program's own buffers (libcurl's send buffer, the C library's) cannot be wiped.
void keepOutOfCoreDumps();

}  // namespace vorpa
