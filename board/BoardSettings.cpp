#include "board/BoardSettings.h"

#include "util/IniFile.h"

namespace vorpa {
namespace {

// The names in GBK, as the file holds them: 号码面板, 超时释放, 关闭时释放.
constexpr const char* kSection = "\xBA\xC5\xC2\xEB\xC3\xE6\xB0\xE5";
constexpr const char* kReleaseOnGiveUp = "\xB3\xAC\xCA\xB1\xCA\xCD\xB7\xC5";
constexpr const char* kReleaseOnClose = "\xB9\xD8\xB1\xD5\xCA\xB1\xCA\xCD\xB7\xC5";

bool switchOn(const std::string& path, const char* key) {
    return readIniValue(path, kSection, key) != "0";
}

}  // namespace

BoardSettings readBoardSettings(const std::string& settingsFilePath) {
    return {.releaseOnGiveUp = switchOn(settingsFilePath, kReleaseOnGiveUp),
            .releaseOnClose = switchOn(settingsFilePath, kReleaseOnClose)};
}

}  // namespace vorpa
