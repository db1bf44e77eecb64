#include "projects/DefaultProject.h"

#include "util/Encoding.h"
#include "util/IniFile.h"

namespace vorpa {
namespace {

// The file is GBK like every text of the program; the names are written in UTF-8 here.
std::string sectionName() {
    return utf8ToLocal("配置");
}

std::string keyName() {
    return utf8ToLocal("默认项目");
}

}  // namespace

int readDefaultProjectIndex(const std::string& settingsFilePath) {
    return parseLeadingInt(readIniValue(settingsFilePath, sectionName(), keyName()));
}

bool writeDefaultProjectIndex(const std::string& settingsFilePath, int index) {
    return writeIniValue(settingsFilePath, sectionName(), keyName(), std::to_string(index));
}

}  // namespace vorpa
