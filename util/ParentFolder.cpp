/*
 * Splits the path purely as text, so nothing has to exist on disk.
 */
#include "util/ParentFolder.h"

#include <filesystem>

namespace vorpa {

std::string parentFolder(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

}  // namespace vorpa
