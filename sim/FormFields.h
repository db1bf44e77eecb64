#pragma once

// The fields of one application/x-www-form-urlencoded request body, read the way the client
// writes them: GBK bytes, percent escapes for the bytes that would break the form's
// structure, "+" for a space. Values are kept in UTF-8 for the simulator's own use.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vorpa::sim {

class FormFields {
  public:
    // Decodes `body`. Gives nothing when the body is malformed: a bad percent escape, a value
    // that is not valid GBK, or a value holding a NUL byte. When a field appears twice, the
    // first one counts.
    static std::optional<FormFields> fromGbkBody(std::string_view body);
    // The same for a body in UTF-8, as a browser sends the registration form.
    static std::optional<FormFields> fromUtf8Body(std::string_view body);

    bool has(std::string_view name) const;
    // The field's value in UTF-8, or the empty text when the field is absent.
    std::string value(std::string_view name) const;

  private:
    using Converter = std::optional<std::string> (*)(std::string_view);
    static std::optional<FormFields> fromBody(std::string_view body, Converter toUtf8);

    std::map<std::string, std::string, std::less<>> values_;
};

// Percent-decodes one form component ("+" becomes a space). Gives nothing for a "%" that is
// not followed by two hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view component);

}  // namespace vorpa::sim
