#include "cli/JsonText.h"

namespace vorpa::cli {

std::string jsonText(const nlohmann::json& value) {
    const std::string dumped = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // In dumped JSON a C1 control (C2 80..C2 9F in UTF-8) can only stand inside a string, where
    // its escape means the same character.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(dumped.size());
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0U;
        if (static_cast<unsigned char>(dumped[i]) == 0xC2 && next >= 0x80 && next <= 0x9F) {
            text += "\\u00";
            text += kDigits[next >> 4];
            text += kDigits[next & 0xF];
            ++i;
        } else {
            text += dumped[i];
        }
    }
    return text;
}

}  // namespace vorpa::cli
