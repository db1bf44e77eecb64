#pragma once

// Where the settings file pz.ini lives. A build tree or an unpacked folder keeps it beside the
// executable; an installed program, which cannot write there, keeps it per user under
// $XDG_CONFIG_HOME/vorpa-sms/ (default ~/.config/vorpa-sms/).
//
// The rule: beside the executable when a pz.ini is already there, or when the executable's
// folder is writable by the user and is not a system folder (one of kSystemFolders or below
// it); otherwise the per-user file.

#include <span>
#include <string>
#include <string_view>

#include "util/XdgDirs.h"

namespace vorpa {

inline constexpr std::string_view kSettingsFileName = "pz.ini";

// Folders that belong to the system's installation, whoever may write to them (root can
// write anywhere, so the writability test alone cannot tell an installed program).
inline constexpr std::string_view kSystemFolders[] = {
    "/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/opt", "/etc", "/snap", "/app",
};

struct SettingsFile {
    std::string path;
    // True for the per-user file: its folder may not exist yet and is made on the first save.
    bool perUser = false;
};

// True when `folder` (an absolute path) is one of `systemFolders` or lies below one.
bool isSystemFolder(std::string_view folder,
                    std::span<const std::string_view> systemFolders = kSystemFolders);

// $XDG_CONFIG_HOME/vorpa-sms/pz.ini, or ~/.config/vorpa-sms/pz.ini when XDG_CONFIG_HOME is not
// set or not an absolute path. Empty when neither it nor a home folder is known.
std::string perUserSettingsPath(const EnvironmentLookup& environment);

// Applies the rule above to the folder that holds the executable.
SettingsFile locateSettingsFile(const std::string& executableFolder,
                                const EnvironmentLookup& environment,
                                std::span<const std::string_view> systemFolders = kSystemFolders);

// The folder of the running executable, symbolic links resolved; empty when unknown.
std::string executableFolder();

// Makes the folders above the per-user settings file that do not exist yet, readable by the
// user alone. False when a folder could not be made.
bool makeSettingsFolder(const std::string& settingsPath);

}  // namespace vorpa
