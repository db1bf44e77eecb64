#include "util/Encoding.h"

#include <cerrno>

#include "util/GbkCodec.h"
#include "util/SecretMemory.h"
#include "util/Text.h"

namespace vorpa {
namespace {

constexpr std::string_view kLocalCodePage = "CP936";
constexpr std::string_view kLocalDefault = "?";
constexpr std::string_view kUtf8Default = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t len = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
    } else {
        return 0;
    }
    if (s.size() < len) {
        return 0;
    }
    for (std::size_t i = 1; i < len; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return len;
}

}  // namespace

CodePageConverter::CodePageConverter(Direction direction)
    : direction_(direction),
      handle_(direction == Direction::Utf8ToLocal ? iconv_open(kLocalCodePage.data(), "UTF-8")
                                                  : iconv_open("UTF-8", kLocalCodePage.data())) {}

CodePageConverter::~CodePageConverter() {
    if (handle_ != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(handle_);
    }
}

std::string CodePageConverter::convert(std::string_view input, bool* invalid) {
    input = text::untilNul(input);
    if (invalid != nullptr) {
        *invalid = false;
    }
    std::string out;
    if (input.empty()) {
        return out;
    }
    const bool toLocal = direction_ == Direction::Utf8ToLocal;
    const std::string_view fallback = toLocal ? kLocalDefault : kUtf8Default;
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
        if (invalid != nullptr) {
            *invalid = true;
        }
        return std::string(fallback);
    }
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    out.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t written = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t rc = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
        written = out.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: skip the offending character (a whole well-formed UTF-8 character
        // that GBK lacks, or a single unreadable byte) and put the default character instead.
        std::size_t skip = 1;
        if (toLocal) {
            skip = std::max<std::size_t>(1, utf8SequenceLength(std::string_view(in, inLeft)));
        }
        in += skip;
        inLeft -= skip;
        if (out.size() - written < fallback.size()) {
            out.resize(out.size() * 2 + fallback.size());
        }
        out.replace(written, fallback.size(), fallback);
        written += fallback.size();
        if (invalid != nullptr) {
            *invalid = true;
        }
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(written);
    return std::string(text::untilNul(out));
}

// Both functions take the codec's tables, which are filled from the same converter, and leave
// to the converter only the texts the tables cannot answer for alone: a malformed sequence or a
// character the tables lack, where the converter's own way of skipping decides the result.

std::string utf8ToLocal(std::string_view utf8) {
    utf8 = text::untilNul(utf8);
    std::string local;
    if (gbk::appendLocal(utf8, local)) {
        return local;
    }
    return CodePageConverter(CodePageConverter::Direction::Utf8ToLocal).convert(utf8);
}

std::optional<std::string> exactUtf8ToLocal(std::string_view utf8) {
    if (utf8.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string local;
    if (!gbk::appendLocal(utf8, local)) {
        wipe(local);
        return std::nullopt;
    }
    return local;
}

std::string localToUtf8(std::string_view local) {
    local = text::untilNul(local);
    std::string utf8;
    if (gbk::appendUtf8(local, utf8)) {
        return utf8;
    }
    return CodePageConverter(CodePageConverter::Direction::LocalToUtf8).convert(local);
}

}  // namespace vorpa
