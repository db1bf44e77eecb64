/*
 * Builds project-list replies by joining text, so IDs and titles go in unescaped and a test can
 * place broken bytes or escapes in them. It also gives tests a directory that lives as long as its
 * TempDir, and reads and writes files byte for byte without reporting failures.
 */
#include "tests/projects/ProjectReplies.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace vorpa::testing {

std::string projectObject(const ProjectEntry& project) {
    return R"({"ID":)" + project.id + R"(,"Money":0.50,"Title":")" + project.title +
           R"(","State":1})";
}

std::string projectReply(const std::vector<ProjectEntry>& projects) {
    std::string reply = "[";
    for (const auto& project : projects) {
        // Longer than "[" means an object is already there.
        if (reply.size() > 1) {
            reply += ",";
        }
        reply += projectObject(project);
    }
    return reply + "]";
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorpa-projects-XXXXXX");
    // mkdtemp replaces the X's in place, so path_ is taken only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("TempDir: mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner rights come back first, since a directory made read-only could not be emptied; errors
    // are dropped because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vorpa::testing
