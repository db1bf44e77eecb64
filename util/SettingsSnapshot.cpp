/*
 * Answers typed questions from the text of pz.ini held in memory, so a later change to the file
 * goes unseen. Each get has valueOf search that text afresh, then applies the rule of its kind;
 * nothing parsed is kept.
 */
#include "util/SettingsSnapshot.h"

#include <charconv>

#include "util/IniFile.h"

namespace vorpa {
namespace {

// Nine digits always fit an int.
constexpr std::size_t kMaxDigits = 9;

bool allDigits(std::string_view text) {
    // Also true for an empty text, which the caller has to rule out itself.
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

SettingsSnapshot SettingsSnapshot::read(const std::string& path) {
    return SettingsSnapshot(readIniFile(path));
}

std::string SettingsSnapshot::valueOf(const SettingName& setting) const {
    if (content_.empty()) {
        return {};  // nothing to look up: the names need no converting
    }
    const SettingNameInFile name = settingNameInFile(setting);
    return iniValue(content_, name.section, name.key);
}

bool SettingsSnapshot::get(const SwitchSetting& setting) const {
    const std::string value = valueOf(setting.name);
    if (value == "0") {
        return false;
    }
    if (value == "1") {
        return true;
    }
    return setting.defaultOn;
}

int SettingsSnapshot::get(const IntegerSetting& setting) const {
    const std::string value = valueOf(setting.name);
    int number = 0;
    // The digit test comes before from_chars, which would take "-5" and read "12a" as 12. With a
    // range of 1 to 100 and default 3, "100" gives 100 and "101" gives 3.
    if (value.empty() || value.size() > kMaxDigits || !allDigits(value) ||
        std::from_chars(value.data(), value.data() + value.size(), number).ec != std::errc() ||
        number < setting.min || number > setting.max) {
        return setting.defaultValue;
    }
    return number;
}

std::string SettingsSnapshot::get(const TextSetting& setting) const {
    return valueOf(setting.name);
}

}  // namespace vorpa
