#include "util/SettingsLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace vorpa {

namespace fs = std::filesystem;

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
    return xdgAppFile(XdgBase::Config, kSettingsFileName, environment);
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
