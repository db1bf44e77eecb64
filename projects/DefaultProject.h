#pragma once

// The default project index in pz.ini (setting::kDefaultProject, section "配置", key "默认项目").
// The value is a position in the project chooser (-1 for none), not a project ID.

#include <string>

namespace vorpa {

// The stored index; a missing file, section or key, or a value without leading digits, reads
// as 0.
int readDefaultProjectIndex(const std::string& settingsFilePath);

// Stores `index` in decimal, creating the file, section or key as needed and keeping every
// other line of the file. False when the file could not be written.
bool writeDefaultProjectIndex(const std::string& settingsFilePath, int index);

}  // namespace vorpa
