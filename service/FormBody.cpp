#include "service/FormBody.h"

#include "util/Text.h"

namespace vorpa {
namespace {

bool needsEncoding(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '&' || c == '=' || c == '+' || c == '%' || c == ' ';
}

}  // namespace

std::string encodeFormValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    value = text::untilNul(value);
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEncoding(c)) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

FormBody::FormBody(std::string_view action) : text_("action=") {
    text_.append(action);
}

FormBody& FormBody::field(std::string_view name, std::string_view value) {
    text_.append("&").append(name).append("=").append(encodeFormValue(value));
    return *this;
}

}  // namespace vorpa
