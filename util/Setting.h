#pragma once

// The kinds of setting pz.ini holds, as util/SettingsTable.h declares them: where each lives
// (section and key), its type, its default and its range. The names are written here in UTF-8,
// as they read; the file holds them in GBK, and settingNameInFile is the one place that
// converts. A declaration that cannot hold (a default outside its range) does not compile.

#include <stdexcept>
#include <string>
#include <string_view>

namespace vorpa {

// A section and a key of pz.ini, in UTF-8.
struct SettingName {
    consteval SettingName(std::string_view sectionName, std::string_view keyName)
        : section(sectionName), key(keyName) {
        if (section.empty() || key.empty()) {
            throw std::logic_error("a setting needs a section and a key");
        }
    }

    std::string_view section;
    std::string_view key;
};

// A switch: "0" turns it off and "1" on; a missing file, section or key, an empty value or any
// other text leaves the default.
struct SwitchSetting {
    consteval SwitchSetting(std::string_view section, std::string_view key, bool fallback)
        : name{section, key}, defaultOn(fallback) {}

    SettingName name;
    bool defaultOn;
};

// A whole number from `min` to `max`: decimal digits alone (nine at most, so that any value
// fits an int before the range is checked). A missing key, a sign, any other character, more
// digits or a number outside the range leave the default.
struct IntegerSetting {
    consteval IntegerSetting(std::string_view section, std::string_view key, int fallback,
                             int lowest, int highest)
        : name{section, key}, defaultValue(fallback), min(lowest), max(highest) {
        // No sign is read, so a range below zero could never be reached.
        if (lowest < 0 || lowest > highest || fallback < lowest || fallback > highest) {
            throw std::logic_error("the default must lie in a range of numbers from 0 up");
        }
    }

    SettingName name;
    int defaultValue;
    int min;
    int max;
};

// A text, in GBK as the file holds it, blanks around it dropped (util/IniFile.h); empty when the
// file, the section or the key is missing.
struct TextSetting {
    consteval TextSetting(std::string_view section, std::string_view key) : name{section, key} {}

    SettingName name;
};

// A number the program writes while it runs and reads back at the moment it needs it, from the
// file as it is then, never from the start-up snapshot: an integer at the start of the value
// (util/IniFile.h parseLeadingInt), 0 when there is none.
struct LiveIntegerSetting {
    consteval LiveIntegerSetting(std::string_view section, std::string_view key)
        : name{section, key} {}

    SettingName name;
};

// A section and a key as pz.ini holds them: GBK.
struct SettingNameInFile {
    std::string section;
    std::string key;
};

// The GBK form of `name`.
SettingNameInFile settingNameInFile(const SettingName& name);

}  // namespace vorpa
