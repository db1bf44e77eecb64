#pragma once

// The folder a file lies in, for opening, checking or making that folder.

#include <string>

namespace vorpa {

// The folder part of `path`: "a/b" for "a/b/c", "/" for "/c", and "." for a bare name (or an
// empty path), so that the result can always be opened. Separators before the name are dropped:
// "a" for "a//c".
std::string parentFolder(const std::string& path);

}  // namespace vorpa
