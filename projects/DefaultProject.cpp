#include "projects/DefaultProject.h"

#include "util/IniFile.h"
#include "util/SettingsTable.h"

namespace vorpa {

// Read from the file as it is at this moment (设为默认项目 may have changed it since start-up),
// not from the start-up snapshot.
int readDefaultProjectIndex(const std::string& settingsFilePath) {
    const SettingNameInFile name = settingNameInFile(setting::kDefaultProject.name);
    return parseLeadingInt(readIniValue(settingsFilePath, name.section, name.key));
}

bool writeDefaultProjectIndex(const std::string& settingsFilePath, int index) {
    const SettingNameInFile name = settingNameInFile(setting::kDefaultProject.name);
    return writeIniValue(settingsFilePath, name.section, name.key, std::to_string(index));
}

}  // namespace vorpa
