#pragma once

// Reading and changing one value in the text of a private-profile (INI) file, GBK bytes.
//
// Section lines are "[name]", entry lines "name=value"; names compare case-insensitively for
// ASCII letters only, blanks (space, tab) around names and values do not count, lines starting
// with ";" are comments, the first matching section and entry win, and a value enclosed in a
// pair of the same quote (double or single) is read without that one pair. Lines end with LF
// or CRLF. Changing a value touches no other line.

#include <optional>
#include <string>
#include <string_view>

namespace vorpa::ini {

// `s` without the blanks (space, tab) around it.
std::string_view trim(std::string_view s);

// Whether two section or key names are the same name: ASCII letters fold, the bytes of
// two-byte characters compare exactly.
bool sameName(std::string_view a, std::string_view b);

// The value of `key` in the first section named `section`, trimmed and then freed of one pair of
// enclosing quotes; nothing when that section
// or key is missing. Blanks around the names given do not count either.
std::optional<std::string_view> findValue(std::string_view content, std::string_view section,
                                          std::string_view key);

// `content` with the value of `key` in `section` set to `value`: an existing entry line keeps
// everything up to its "=" and its line ending; a new entry goes after the last non-blank line
// of the section, a new section at the end of the text; new lines end with CRLF.
std::string withValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value);

}  // namespace vorpa::ini
