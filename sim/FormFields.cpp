/*
 * Parses a URL-encoded form body into named UTF-8 values. fromGbkBody and fromUtf8Body share
 * fromBody and differ in the converter they pass it. fromBody splits the body, undoes the
 * percent-encoding and then converts the charset; a failure in one field rejects the whole form.
 */
#include "sim/FormFields.h"

#include "util/Encoding.h"
#include "util/Utf8Check.h"

namespace vorpa::sim {
namespace {

// Returns -1 for a character that is not a hex digit, which percentDecode treats as an error.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// GBK to UTF-8, refusing anything the conversion would have to patch up or cut short.
std::optional<std::string> gbkToUtf8(std::string_view gbk) {
    // A zero byte can arrive as "%00".
    if (gbk.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    bool invalid = false;
    CodePageConverter converter(CodePageConverter::Direction::LocalToUtf8);
    std::string utf8 = converter.convert(gbk, &invalid);
    if (invalid) {
        return std::nullopt;
    }
    return utf8;
}

std::optional<std::string> checkedUtf8(std::string_view utf8) {
    if (!isNulFreeUtf8(utf8)) {
        return std::nullopt;
    }
    return std::string(utf8);
}

}  // namespace

// "%41+b" gives "A b"; the result is raw bytes whose charset is still unchecked.
std::optional<std::string> percentDecode(std::string_view component) {
    std::string out;
    out.reserve(component.size());
    for (std::size_t i = 0; i < component.size(); ++i) {
        const char c = component[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // Both digits must lie inside the text: "%41" passes, "%4" is refused.
            if (i + 2 >= component.size()) {
                return std::nullopt;
            }
            const int high = hexValue(component[i + 1]);
            const int low = hexValue(component[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<FormFields> FormFields::fromGbkBody(std::string_view body) {
    return fromBody(body, gbkToUtf8);
}

std::optional<FormFields> FormFields::fromUtf8Body(std::string_view body) {
    return fromBody(body, checkedUtf8);
}

// Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of its value instead of
// acting as a separator.
std::optional<FormFields> FormFields::fromBody(std::string_view body, Converter toUtf8) {
    FormFields form;
    std::size_t start = 0;
    // After the last piece `start` is one past the size, which ends the loop. An empty body yields
    // one empty piece, which is skipped, and so an empty form rather than nullopt.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        const std::string_view piece = body.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) {
            continue;
        }
        const std::size_t eq = piece.find('=');
        // A piece without "=" is all name: "a=1&b" gives "a" the value "1" and "b" an empty one.
        const auto name = percentDecode(piece.substr(0, eq));
        const auto raw =
            percentDecode(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1));
        if (!name || !raw) {
            return std::nullopt;
        }
        auto value = toUtf8(*raw);
        auto utf8Name = toUtf8(*name);
        if (!value || !utf8Name) {
            return std::nullopt;
        }
        form.values_.emplace(std::move(*utf8Name), std::move(*value));
    }
    return form;
}

bool FormFields::has(std::string_view name) const {
    return values_.find(name) != values_.end();
}

// A missing field and an empty one both give an empty string; has tells them apart.
std::string FormFields::value(std::string_view name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
}

}  // namespace vorpa::sim
