#pragma once

// Which service address the programs use (the desktop client and vorpa-cli alike). Four sources,
// the first that is set wins:
// --service-url, the environment variable VORPA_SERVICE_URL, key 地址 in section [服务] of
// pz.ini, and the default fixed at build time.

#include <optional>
#include <string>
#include <string_view>

#include "util/SettingsSnapshot.h"

namespace vorpa {

struct ServiceAddress {
    std::string url;
    // Where the address came from, as the user would name it in an error message.
    std::string source;
};

// The first of the three that is set and not empty, else `builtIn`.
ServiceAddress chooseServiceAddress(const std::optional<std::string>& commandLine,
                                    const std::optional<std::string>& environment,
                                    const std::optional<std::string>& settingsFile,
                                    const std::string& settingsPath, const std::string& builtIn);

// Key 地址 of section [服务] as the settings file held it at start-up, as UTF-8; nullopt when the
// file, the section or the key is missing or the value is empty.
std::optional<std::string> readServiceAddressSetting(const SettingsSnapshot& settings);

// The empty text when `url` can serve as the service's base URL (http or https, a host, an
// optional port and path, printable ASCII only), else why not, for an error message.
std::string serviceUrlProblem(std::string_view url);

}  // namespace vorpa
