#pragma once

// Builds the form body of one service action: "action=NAME" followed by "&field=value" pairs.

#include <string>
#include <string_view>

namespace vorpa {

// Percent-encodes the bytes that would change the form's structure ("&", "=", "+", "%",
// space and control bytes). GBK bytes and all other ASCII go out unchanged.
std::string encodeFormValue(std::string_view value);

class FormBody {
  public:
    explicit FormBody(std::string_view action);

    // Appends "&name=value"; the value is encoded, the name is a fixed wire literal.
    FormBody& field(std::string_view name, std::string_view value);

    const std::string& text() const { return text_; }
    // The body itself, buffer and all, without a copy (for a body that holds a secret).
    std::string take() &&;

  private:
    std::string text_;
};

}  // namespace vorpa
