#pragma once

// The settings a test starts the program with: the service it scripted, a settings file of its
// own and a short pause between two code requests, so that no test waits the product's 5 s.

#include <string>

#include "service/ServiceEndpoint.h"
#include "state/AppState.h"

namespace vorpa::testing {

// What a test may choose; the rest of AppSettings keeps its defaults.
struct TestSettingsOptions {
    std::string settingsFilePath = "pz.ini";
    ChannelLimits limits = {};
    long long pollWaitMs = 20;
};

// For example testSettings(server.baseUrl(), {.settingsFilePath = dir.file("pz.ini")}).
inline AppSettings testSettings(const std::string& baseUrl, TestSettingsOptions options = {}) {
    return AppSettings{.endpoint = ServiceEndpoint(baseUrl),
                       .settingsFilePath = std::move(options.settingsFilePath),
                       .limits = options.limits,
                       .pollWaitMs = options.pollWaitMs};
}

}  // namespace vorpa::testing
