#pragma once

// A span of time as the windows and vorpa-cli show it: "m:ss", from an hour on "h:mm:ss".

#include <cstdint>
#include <string>

namespace vorpa {

std::string durationText(std::int64_t seconds);

}  // namespace vorpa
