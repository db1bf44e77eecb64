#pragma once

// Private-profile (INI) files in GBK: section and key names are case-insensitive (ASCII
// letters), blanks around names and values do not count, LF and CRLF are read, new lines get
// CRLF, and a write keeps every other line of the file byte for byte.

#include <string>
#include <string_view>

namespace vorpa {

// Longest value readIniValue gives, in bytes; a longer one is cut there.
inline constexpr std::size_t kIniValueLimit = 10239;

// The value of `key` in `section` of the file at `path`, cut at kIniValueLimit bytes; the empty
// text when the file, the section or the key is missing or the file cannot be read. Only a
// regular file is read: a link at `path` is not followed, and a named pipe or a device is not
// waited on.
std::string readIniValue(const std::string& path, std::string_view section, std::string_view key);

// The bytes of the settings file at `path`, read once (util/SettingsSnapshot.h keeps them): the
// empty text when the file is missing or cannot be read, on the same terms as readIniValue.
std::string readIniFile(const std::string& path);

// The value of `key` in `section` of `content`, the bytes of a file readIniFile gave, exactly as
// readIniValue would give it from that file.
std::string iniValue(std::string_view content, std::string_view section, std::string_view key);

// Sets `key` in `section` of the file at `path` to `value`, creating the file (mode 0644 less
// the umask), the section or the key as needed. An existing file keeps its owner, group, mode
// and hard links: it is replaced atomically (util/AtomicFile.h) where a new file can be made
// beside it with the same owner, else rewritten in place. Either way a failure leaves the old
// content as it was. False when the file cannot be written (a read-only file, a missing file in
// a read-only folder, a path that is a directory, an unreadable old file, a full disk), when
// `path` is a symbolic link (never followed: the file it names may be anyone's) or not a regular
// file, or when a name or the value cannot be stored on one line.
bool writeIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value);

// The integer at the start of `text`: blanks (space, tab) skipped, an optional sign, then
// decimal digits up to the first other character. No digits gives 0; values beyond the range
// of int give its nearest limit.
int parseLeadingInt(std::string_view text);

}  // namespace vorpa
