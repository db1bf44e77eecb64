#pragma once

// Property checks for the fuzz targets: a failed check prints what failed and aborts, which
// libFuzzer reports as a crash and keeps the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vorpa::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

// Prints a text with its non-printable bytes as \xNN, for the report before an abort.
inline void dump(const char* label, std::string_view s) {
    std::fprintf(stderr, "%s (%zu bytes): \"", label, s.size());
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
            std::fputc(b, stderr);
        } else {
            std::fprintf(stderr, "\\x%02X", b);
        }
    }
    std::fprintf(stderr, "\"\n");
}

}  // namespace vorpa::fuzz

#define FUZZ_CHECK(condition)                                    \
    do {                                                         \
        if (!(condition)) {                                      \
            ::vorpa::fuzz::fail(#condition, __FILE__, __LINE__); \
        }                                                        \
    } while (false)
