#pragma once

// Where the settings file pz.ini lives. A build tree or an unpacked folder keeps it beside the
// executable; an installed program, which cannot write there, keeps it per user under
// $XDG_CONFIG_HOME/vorpa-sms/ (default ~/.config/vorpa-sms/).
//
// The rule: beside the executable only when that folder, and the pz.ini in it if there is one,
// belong to the user or root and cannot be written by other users (a copy run from a shared
// folder such as /tmp must not read a pz.ini another user put there), and pz.ini is a regular
// file; then when a pz.ini is already there, or when the folder is writable by the user and is
// not a system folder (one of kSystemFolders or below it). Otherwise the per-user file.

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
    std::string path;  // empty: none can be used
    // True for the per-user file: its folder may not exist yet and is made on the first save.
    bool perUser = false;
    // Why this file, for --help: "beside the executable: ..." or the reason the folder beside
    // the executable is not used.
    std::string reason;
};

// True when `folder` (an absolute path) is one of `systemFolders` or lies below one.
bool isSystemFolder(std::string_view folder,
                    std::span<const std::string_view> systemFolders = kSystemFolders);

// $XDG_CONFIG_HOME/vorpa-sms/pz.ini, or ~/.config/vorpa-sms/pz.ini when XDG_CONFIG_HOME is not
// set or not an absolute path. Empty when neither it nor a home folder is known.
std::string perUserSettingsPath(const EnvironmentLookup& environment);

// Applies the rule above to the folder that holds the executable. When the folder beside the
// executable may not be used and no per-user folder is known, the path is empty.
SettingsFile locateSettingsFile(const std::string& executableFolder,
                                const EnvironmentLookup& environment,
                                std::span<const std::string_view> systemFolders = kSystemFolders);

// The folder of the running executable, symbolic links resolved; empty when unknown.
std::string executableFolder();

// Why the settings file `path` cannot be read ("the settings file P is a named pipe, not a
// regular file"); empty when it is a regular file or missing. Checked before the file is read,
// so that a link is never followed and a pipe never waited on.
std::string settingsFileProblem(const std::string& path);

// Makes the folders above the per-user settings file that do not exist yet, readable by the
// user alone. False when a folder could not be made.
bool makeSettingsFolder(const std::string& settingsPath);

}  // namespace vorpa
