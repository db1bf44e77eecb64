#pragma once

// pz.ini as it was at start-up: read once, by the desktop client before its window and by
// vorpa-cli before its command, and handed to whatever needs a setting, which it gives typed and
// by the rule of its kind (util/Setting.h), through its declaration in util/SettingsTable.h.

#include <string>
#include <utility>

#include "util/Setting.h"

namespace vorpa {

class SettingsSnapshot {
  public:
    // No file: every setting at its default.
    SettingsSnapshot() = default;

    // The file at `path` as it is now. A missing or unreadable file (a link, a named pipe, a
    // folder: util/IniFile.h) leaves every setting at its default.
    static SettingsSnapshot read(const std::string& path);

    bool get(const SwitchSetting& setting) const;
    int get(const IntegerSetting& setting) const;
    // GBK, as the file holds it.
    std::string get(const TextSetting& setting) const;

  private:
    explicit SettingsSnapshot(std::string content) : content_(std::move(content)) {}

    // The text of `setting` in the file, as util/IniFile.h reads a value.
    std::string valueOf(const SettingName& setting) const;

    std::string content_;
};

}  // namespace vorpa
