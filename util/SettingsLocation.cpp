/*
 * Picks the pz.ini to use from what the file system shows at the moment of the call and keeps
 * nothing between calls. locateSettingsFile works out the per-user path first, as the fallback,
 * then puts the executable's folder through one test after another and returns at the first that
 * decides, with the reason in words. Only makeSettingsFolder changes the disk.
 */
#include "util/SettingsLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "util/PrivateFile.h"

namespace vorpa {

namespace fs = std::filesystem;

bool isSystemFolder(std::string_view folder, std::span<const std::string_view> systemFolders) {
    // Normalised as text alone, without the disk: "/opt/../home/x" counts as "/home/x", which is
    // not below "/opt".
    const std::string normal = fs::path(folder).lexically_normal().string();
    for (const std::string_view system : systemFolders) {
        // The prefix must end at a whole component: "/usr/bin" lies below "/usr", "/usrlocal" does
        // not.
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

namespace {

// Why the folder beside the executable, or the pz.ini in it, may not be used; empty when both
// may be. Neither is followed if it is a link.
std::string besideProblem(const std::string& folder, const std::string& beside) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return "the executable's folder " + folder + " cannot be read";
    }
    if (std::string why = ruleProblem(info, kNotWritableByOthers); !why.empty()) {
        return "the executable's folder " + folder + " " + why;
    }
    if (::lstat(beside.c_str(), &info) != 0) {
        return {};
    }
    // lstat described the entry itself, so a link is turned down here even when it leads to a
    // regular file.
    if (!S_ISREG(info.st_mode)) {
        return beside + " is " + fileKindName(info.st_mode) + ", not a regular file";
    }
    if (std::string why = ruleProblem(info, kNotWritableByOthers); !why.empty()) {
        return beside + " " + why;
    }
    return {};
}

}  // namespace

SettingsFile locateSettingsFile(const std::string& executableFolder,
                                const EnvironmentLookup& environment,
                                std::span<const std::string_view> systemFolders) {
    const std::string perUser = perUserSettingsPath(environment);
    // The flag follows the path: with no per-user folder known the path is empty and perUser stays
    // false.
    const auto perUserBecause = [&](std::string reason) {
        return SettingsFile{perUser, !perUser.empty(), std::move(reason)};
    };
    if (executableFolder.empty()) {
        return perUserBecause("the executable's folder is unknown");
    }
    const std::string beside = (fs::path(executableFolder) / kSettingsFileName).string();
    if (std::string problem = besideProblem(executableFolder, beside); !problem.empty()) {
        return perUserBecause("not beside the executable: " + problem);
    }
    std::error_code error;
    // A pz.ini that passed the checks wins before writability or system folders are looked at, so
    // one in a folder below "/opt" is used.
    if (fs::exists(fs::symlink_status(beside, error))) {
        return {beside, false, "beside the executable: a pz.ini is there"};
    }
    const bool writable = access(executableFolder.c_str(), W_OK) == 0;
    const bool system = isSystemFolder(executableFolder, systemFolders);
    if (writable && !system) {
        return {beside, false, "beside the executable: its folder is writable by you alone"};
    }
    // Unlike a folder that failed besideProblem, this one may still be named, so the path is not
    // left empty.
    if (perUser.empty()) {
        return {beside, false, "beside the executable: no per-user folder is known"};
    }
    return perUserBecause(
        system ? "the executable's folder " + executableFolder + " is a system folder"
               : "the executable's folder " + executableFolder + " is not writable by you");
}

std::string settingsFileProblem(const std::string& path) {
    const std::string why = notRegularProblem(path);
    return why.empty() ? why : "the settings file " + path + " " + why;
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
    // For "/home/u/.config" the steps are "/", "/home", "/home/u" and "/home/u/.config"; a folder
    // that exists gives EEXIST and keeps its mode.
    for (const fs::path& part : folder) {
        partial /= part;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    std::error_code error;
    // EEXIST also comes back when a plain file has the name, so only this test proves that the
    // last level is a folder.
    return fs::is_directory(folder, error);
}

}  // namespace vorpa
