#pragma once

// The per-user folders of the XDG base-directory rules, for settings, state and data. Every
// program of the product finds its files here in the same way.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorpa {

// The folder name below each base folder.
inline constexpr std::string_view kAppFolderName = "vorpa-sms";

// Reads one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
EnvironmentLookup processEnvironment();

enum class XdgBase {
    Config,  // $XDG_CONFIG_HOME, default ~/.config
    State,   // $XDG_STATE_HOME, default ~/.local/state
    Data,    // $XDG_DATA_HOME, default ~/.local/share
};

// $HOME when set to an absolute path, else the account's home folder from the password database
// (a program started by a service manager may have no HOME); empty when neither is known.
std::string homeFolder(const EnvironmentLookup& environment);

// The base folder: its variable when set to an absolute path (a relative one is invalid and
// ignored, as the rules ask), else its default below the home folder; empty when neither is known.
std::string xdgBaseFolder(XdgBase base, const EnvironmentLookup& environment);

// <base folder>/vorpa-sms/<fileName>, normalised; empty when the base folder is unknown.
std::string xdgAppFile(XdgBase base, std::string_view fileName,
                       const EnvironmentLookup& environment);

}  // namespace vorpa
