#pragma once

// The one way vorpa-cli writes a JSON value: on one line, UTF-8 kept as it is except the C1
// controls U+0080..U+009F, written as \u0080..\u009f (some terminals take U+009B as CSI, as they
// take ESC), and invalid UTF-8 replaced by U+FFFD rather than ending the output.

#include <nlohmann/json.hpp>
#include <string>

namespace vorpa::cli {

std::string jsonText(const nlohmann::json& value);

}  // namespace vorpa::cli
