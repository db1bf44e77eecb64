#pragma once

// Table-driven conversion between GBK (code page 936) and UTF-8 for hot paths.
//
// The tables are filled once per process from the system's CP936 converter, when the first text
// that is not ASCII comes along, so the results are those of CodePageConverter; only the
// per-call cost differs (no converter handle, ASCII copied as it is). No function stops at a
// NUL byte: callers cut their texts first.

#include <string>
#include <string_view>

namespace vorpa::gbk {

// Appends the UTF-8 form of `local` to `out`. Returns false, leaving `out` in an unspecified
// state, when `local` holds a byte sequence that is not GBK (a lone or unknown lead byte, an
// unknown pair).
bool appendUtf8(std::string_view local, std::string& out);

// Appends the GBK form of `utf8` to `out`. A malformed sequence or a character that GBK lacks
// becomes "?"; the result is then false.
bool appendLocal(std::string_view utf8, std::string& out);

// The GBK form of `utf8`, with "?" for what GBK lacks (appendLocal into a new text).
std::string toLocal(std::string_view utf8);

}  // namespace vorpa::gbk
