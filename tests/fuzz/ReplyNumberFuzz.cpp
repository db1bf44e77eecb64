// Reading a reply as a number: the leading decimal against the C library's strtod (which reads
// hexadecimal, "inf" and "nan" too, so those are cut back to what the reply reader takes), the
// full-width folding against a plain walk, the truncation against plain arithmetic.

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "protocol/ReplyNumber.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using vorpa::fuzz::dump;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strtod over the text, with what the reply reader does not read taken out first: after the
// blanks and the sign, "inf"/"nan" read as no number and "0x" as the "0" alone.
double strtodReference(std::string_view text) {
    std::string copy(text.substr(0, text.find('\0')));
    std::size_t i = 0;
    while (i < copy.size() && isSpace(copy[i])) {
        ++i;
    }
    if (i < copy.size() && (copy[i] == '+' || copy[i] == '-')) {
        ++i;
    }
    const auto lower = [&](std::size_t k) {
        return k < copy.size()
                   ? static_cast<char>(std::tolower(static_cast<unsigned char>(copy[k])))
                   : '\0';
    };
    if (lower(i) == 'i' || lower(i) == 'n') {
        copy.resize(i);
    } else if (lower(i) == '0' && lower(i + 1) == 'x') {
        copy.resize(i + 1);
    }
    return std::strtod(copy.c_str(), nullptr);
}

std::string plainFold(std::string_view gbk) {
    gbk = gbk.substr(0, gbk.find('\0'));
    std::string out;
    for (std::size_t i = 0; i < gbk.size();) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80 || i + 1 == gbk.size()) {
            out.push_back(gbk[i]);
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(gbk[i + 1]);
        if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
            out.push_back(static_cast<char>(trail - 0xA1 + '!'));
        } else if (lead == 0xA1 && trail == 0xA1) {
            out.push_back(' ');
        } else {
            out.append(gbk.substr(i, 2));
        }
        i += 2;
    }
    return out;
}

std::int32_t plainTruncate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(std::trunc(value));
}

bool sameDouble(double a, double b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const std::string folded = vorpa::foldFullWidthAscii(reply);
    if (folded != plainFold(reply)) {
        dump("reply", reply);
        dump("folded", folded);
        FUZZ_CHECK(!"full-width forms fold as the plain walk folds them");
    }
    const double read = vorpa::readLeadingDecimal(folded);
    const double reference = strtodReference(folded);
    if (!sameDouble(read, reference)) {
        dump("text", folded);
        std::fprintf(stderr, "read %.17g, strtod %.17g\n", read, reference);
        FUZZ_CHECK(!"the leading decimal reads as strtod reads it");
    }
    FUZZ_CHECK(vorpa::readReplyNumber(reply) == plainTruncate(read));

    FuzzedDataProvider provider(data, size);
    const double any = provider.ConsumeFloatingPoint<double>();
    FUZZ_CHECK(vorpa::truncateToInt32(any) == plainTruncate(any));
    return 0;
}
