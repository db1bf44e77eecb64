#include "history/HistorySettings.h"

#include "util/IniFile.h"

namespace vorpa {
namespace {

// "历史", "保存" and "保留天数" in GBK, as the file holds them: start-up converts nothing.
constexpr std::string_view kSection = "\xC0\xFA\xCA\xB7";
constexpr std::string_view kSaveKey = "\xB1\xA3\xB4\xE6";
constexpr std::string_view kKeepDaysKey = "\xB1\xA3\xC1\xF4\xCC\xEC\xCA\xFD";

bool isWholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

HistorySettings readHistorySettings(const std::string& settingsFilePath) {
    HistorySettings settings;
    settings.save = readIniValue(settingsFilePath, kSection, kSaveKey) != "0";
    const std::string days = readIniValue(settingsFilePath, kSection, kKeepDaysKey);
    if (isWholeNumber(days)) {
        settings.keepDays = std::stoi(days);
    }
    return settings;
}

std::unique_ptr<HistoryStore> openHistoryStore(const HistorySettings& settings,
                                               const EnvironmentLookup& environment) {
    if (!settings.save) {
        return nullptr;
    }
    return HistoryStore::open(historyFilePath(environment), {.keepDays = settings.keepDays});
}

}  // namespace vorpa
