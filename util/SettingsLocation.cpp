#include "util/SettingsLocation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vorpa {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPerUserFolderName = "vorpa-sms";

std::string homeFolder(const EnvironmentLookup& environment) {
    if (auto home = environment("HOME"); home && !home->empty()) {
        return *home;
    }
    // No HOME (started by a service manager, for example): the account's home folder.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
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

bool isSystemFolder(std::string_view folder, std::span<const std::string_view> systemFolders) {
    const std::string normal = fs::path(folder).lexically_normal().string();
    for (const std::string_view system : systemFolders) {
        if (normal.compare(0, system.size(), system) == 0 &&
            (normal.size() == system.size() || normal[system.size()] == '/')) {
            return true;
        }
    }
    return false;
}

std::string perUserSettingsPath(const EnvironmentLookup& environment) {
    fs::path base;
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules ask.
    if (auto config = environment("XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute()) {
        base = *config;
    } else if (const std::string home = homeFolder(environment); !home.empty()) {
        base = fs::path(home) / ".config";
    } else {
        return {};
    }
    return (base / kPerUserFolderName / kSettingsFileName).lexically_normal().string();
}

SettingsFile locateSettingsFile(const std::string& executableFolder,
                                const EnvironmentLookup& environment,
                                std::span<const std::string_view> systemFolders) {
    const std::string beside = (fs::path(executableFolder) / kSettingsFileName).string();
    std::error_code error;
    if (fs::exists(beside, error)) {
        return {beside, false};
    }
    const bool writable = access(executableFolder.c_str(), W_OK) == 0;
    const std::string perUser = perUserSettingsPath(environment);
    if ((writable && !isSystemFolder(executableFolder, systemFolders)) || perUser.empty()) {
        return {beside, false};
    }
    return {perUser, true};
}

std::string executableFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return executable.parent_path().string();
}

bool makeSettingsFolder(const std::string& settingsPath) {
    const fs::path folder = fs::path(settingsPath).parent_path();
    if (folder.empty()) {
        return true;
    }
    // One level at a time, so that every folder made here gets mode 0700.
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    std::error_code error;
    return fs::is_directory(folder, error);
}

}  // namespace vorpa
