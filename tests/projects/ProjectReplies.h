#pragma once

// Project-list replies in the service's form (UTF-8 JSON, one object per project) and a
// temporary directory for pz.ini.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorpa::testing {

struct ProjectEntry {
    std::string id;     // as it stands in the reply, e.g. 1001 or "A7"
    std::string title;  // as it stands in the reply, escapes included
};

// One project object: {"ID":1001,"Money":0.50,"Title":"...","State":1}
std::string projectObject(const ProjectEntry& project);

// A JSON array of the projects, in the given order.
std::string projectReply(const std::vector<ProjectEntry>& projects);

// A fresh directory under the system's temporary directory, removed with its content.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, std::string_view bytes);

}  // namespace vorpa::testing
