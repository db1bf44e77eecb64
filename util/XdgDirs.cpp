#include "util/XdgDirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vorpa {
namespace {

namespace fs = std::filesystem;

struct BaseRule {
    std::string_view variable;
    std::string_view belowHome;
};

BaseRule ruleOf(XdgBase base) {
    switch (base) {
        case XdgBase::Config:
            return {"XDG_CONFIG_HOME", ".config"};
        case XdgBase::State:
            return {"XDG_STATE_HOME", ".local/state"};
        case XdgBase::Data:
            return {"XDG_DATA_HOME", ".local/share"};
    }
    return {"XDG_CONFIG_HOME", ".config"};
}

}  // namespace

EnvironmentLookup processEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

std::string homeFolder(const EnvironmentLookup& environment) {
    if (auto home = environment("HOME"); home && fs::path(*home).is_absolute()) {
        return *home;
    }
    if (const passwd* entry = getpwuid(getuid());
        entry != nullptr && entry->pw_dir != nullptr && fs::path(entry->pw_dir).is_absolute()) {
        return entry->pw_dir;
    }
    return {};
}

std::string xdgBaseFolder(XdgBase base, const EnvironmentLookup& environment) {
    const BaseRule rule = ruleOf(base);
    if (auto value = environment(rule.variable); value && fs::path(*value).is_absolute()) {
        return fs::path(*value).lexically_normal().string();
    }
    const std::string home = homeFolder(environment);
    if (home.empty()) {
        return {};
    }
    return (fs::path(home) / rule.belowHome).lexically_normal().string();
}

std::string xdgAppFile(XdgBase base, std::string_view fileName,
                       const EnvironmentLookup& environment) {
    const std::string folder = xdgBaseFolder(base, environment);
    if (folder.empty()) {
        return {};
    }
    return (fs::path(folder) / kAppFolderName / fileName).lexically_normal().string();
}

}  // namespace vorpa
