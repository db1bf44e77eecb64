#pragma once

// Test literals in the local code page (GBK), written in UTF-8 in the source. Header-only, so
// that every test folder can use it, the simulator's tests included.

#include <stdexcept>
#include <string>
#include <string_view>

#include "util/Encoding.h"

namespace vorpa::testing {

// `utf8` in GBK, as the window shows it and the service sends it. A character GBK cannot hold
// is a mistake in the test, not a "?" to compare against: it throws.
inline std::string gbk(std::string_view utf8) {
    CodePageConverter toLocal(CodePageConverter::Direction::Utf8ToLocal);
    bool invalid = false;
    std::string local = toLocal.convert(utf8, &invalid);
    if (invalid) {
        throw std::invalid_argument("not a GBK text: " + std::string(utf8));
    }
    return local;
}

}  // namespace vorpa::testing
