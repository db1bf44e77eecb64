// The simulator's form decoding: any body against a plain reading (split at "&", the first "="
// parts name and value, "+" and percent escapes decoded, the bytes read as GBK or UTF-8 by the
// system's converter, the first of two fields counting), and every form the client writes
// reading back as the client meant it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/FormBody.h"
#include "sim/FormFields.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/IconvReference.h"

namespace {

using vorpa::fuzz::dump;
using Fields = std::map<std::string, std::string, std::less<>>;

int hexDigit(char c) {
    const std::string_view digits = "0123456789abcdef";
    const auto lower = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    const auto at = digits.find(lower);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::optional<std::string> plainDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] != '%') {
            out += s[i];
        } else if (i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Whether `bytes` holds a sequence for a code point beyond U+10FFFF: a lead byte F5..FF, or F4
// followed by 90..BF. glibc's UTF-8 decoder takes those (up to U+7FFFFFFF); UTF-8 as the
// standard and the simulator read it does not.
bool beyondUnicode(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        if (byte >= 0xF5 || (byte == 0xF4 && next >= 0x90 && next <= 0xBF)) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> plainToUtf8(std::string_view bytes, bool gbk) {
    if (bytes.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    if (gbk) {
        return vorpa::fuzz::gbkToUtf8Reference(bytes);
    }
    if (beyondUnicode(bytes)) {
        return std::nullopt;
    }
    return vorpa::fuzz::iconvWhole("UTF-8", "UTF-8", bytes);
}

std::optional<Fields> plainForm(std::string_view body, bool gbk) {
    Fields fields;
    std::size_t begin = 0;
    for (;;) {
        const auto amp = body.find('&', begin);
        const std::string_view piece = body.substr(begin, amp - begin);
        if (!piece.empty()) {
            const auto eq = piece.find('=');
            const auto name = plainDecode(piece.substr(0, eq));
            const auto value =
                plainDecode(eq == std::string_view::npos ? "" : piece.substr(eq + 1));
            if (!name || !value) {
                return std::nullopt;
            }
            const auto utf8Name = plainToUtf8(*name, gbk);
            const auto utf8Value = plainToUtf8(*value, gbk);
            if (!utf8Name || !utf8Value) {
                return std::nullopt;
            }
            fields.emplace(*utf8Name, *utf8Value);  // the first one counts
        }
        if (amp == std::string_view::npos) {
            return fields;
        }
        begin = amp + 1;
    }
}

void checkBody(std::string_view body, bool gbk) {
    const auto form = gbk ? vorpa::sim::FormFields::fromGbkBody(body)
                          : vorpa::sim::FormFields::fromUtf8Body(body);
    const auto expected = plainForm(body, gbk);
    bool same = form.has_value() == expected.has_value();
    if (same && form) {
        for (const auto& [name, value] : *expected) {
            same = same && form->has(name) && form->value(name) == value;
        }
    }
    if (!same) {
        dump("body", body);
        std::fprintf(stderr, "as %s: decoded %d, plain reading %d\n", gbk ? "GBK" : "UTF-8",
                     form.has_value(), expected.has_value());
        FUZZ_CHECK(!"the form decodes as the plain reading does");
    }
}

// A form as the client writes it: fixed field names, GBK values.
void checkClientForm(FuzzedDataProvider& provider) {
    static const char* const kNames[] = {"uid", "pwd", "pid", "mobile", "token", "size"};
    const std::string action = "getMobilenum";
    vorpa::FormBody body(action);
    Fields meant;
    while (provider.remaining_bytes() > 0) {
        const char* name = provider.PickValueInArray(kNames);
        const std::string value = provider.ConsumeRandomLengthString(24);
        const auto utf8 = plainToUtf8(value, true);
        if (!utf8) {
            continue;  // not GBK: the client never sends it
        }
        body.field(name, value);
        meant.emplace(name, *utf8);
    }
    const auto form = vorpa::sim::FormFields::fromGbkBody(body.text());
    FUZZ_CHECK(form.has_value());
    FUZZ_CHECK(form->value("action") == action);
    for (const auto& [name, value] : meant) {
        if (form->value(name) != value) {
            dump("body", body.text());
            dump("field", name);
            dump("meant", value);
            dump("read", form->value(name));
            FUZZ_CHECK(!"a field the client writes reads back as meant");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    checkBody(body, true);
    checkBody(body, false);
    FuzzedDataProvider provider(data, size);
    checkClientForm(provider);
    return 0;
}
