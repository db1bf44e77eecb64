#include "service/FormBody.h"

#include <utility>

#include "util/Text.h"

namespace vorpa {
namespace {

bool needsEncoding(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '&' || c == '=' || c == '+' || c == '%' || c == ' ';
}

// Appends the encoded value to `out`, which has room for it: a value may be a password, and an
// encoded copy of it or a buffer given up while growing would stay behind in freed memory.
void appendEncoded(std::string& out, std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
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
}

}  // namespace

std::string encodeFormValue(std::string_view value) {
    value = text::untilNul(value);
    std::string out;
    out.reserve(3 * value.size());
    appendEncoded(out, value);
    return out;
}

FormBody::FormBody(std::string_view action) : text_("action=") {
    text_.append(action);
}

FormBody& FormBody::field(std::string_view name, std::string_view value) {
    value = text::untilNul(value);
    // Room for the whole field first, so that the buffer that receives the value never moves.
    text_.reserve(text_.size() + name.size() + 2 + 3 * value.size());
    text_.append("&").append(name).append("=");
    appendEncoded(text_, value);
    return *this;
}

std::string FormBody::take() && {
    return std::move(text_);
}

}  // namespace vorpa
