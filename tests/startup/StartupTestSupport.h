#pragma once

// A scratch folder and a fake environment for the start-up tests.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "util/SettingsLocation.h"

namespace vorpa::testing {

class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorpa-startup-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // An absolute path inside the folder; `name` may hold slashes.
    std::string path(std::string_view name = {}) const {
        return name.empty() ? path_.string() : (path_ / name).string();
    }
    // Makes the folder `name` (and those above it) and gives its path.
    std::string folder(std::string_view name) const {
        std::filesystem::create_directories(path_ / name);
        return path(name);
    }

  private:
    std::filesystem::path path_;
};

// An environment that holds exactly the given variables.
inline EnvironmentLookup fakeEnvironment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto it = variables.find(std::string(name));
        if (it == variables.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

}  // namespace vorpa::testing
