// The GBK/UTF-8 codec: the tables against the system's CP936 converter, the public conversions
// against the converter they fall back to, and round trips. The input is read both as GBK and
// as UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/IconvReference.h"
#include "util/Encoding.h"
#include "util/GbkCodec.h"
#include "util/Text.h"

namespace {

using vorpa::fuzz::dump;

void checkAsGbk(std::string_view gbk) {
    std::string utf8;
    const bool ok = vorpa::gbk::appendUtf8(gbk, utf8);
    const auto reference = vorpa::fuzz::gbkToUtf8Reference(gbk);
    if (ok != reference.has_value() || (ok && utf8 != *reference)) {
        dump("gbk", gbk);
        dump("tables", ok ? utf8 : "(refused)");
        dump("iconv", reference ? *reference : "(refused)");
        FUZZ_CHECK(!"the tables read GBK as the converter does");
    }
    const std::string_view cut = vorpa::text::untilNul(gbk);
    FUZZ_CHECK(
        vorpa::localToUtf8(gbk) ==
        vorpa::CodePageConverter(vorpa::CodePageConverter::Direction::LocalToUtf8).convert(cut));
    if (ok) {
        // Every GBK text the tables read comes back byte for byte.
        std::string back;
        FUZZ_CHECK(vorpa::gbk::appendLocal(utf8, back));
        if (back != gbk) {
            dump("gbk", gbk);
            dump("back", back);
            FUZZ_CHECK(!"GBK -> UTF-8 -> GBK gives the same bytes");
        }
    }
}

void checkAsUtf8(std::string_view utf8) {
    std::string gbk;
    const bool ok = vorpa::gbk::appendLocal(utf8, gbk);
    const auto reference = vorpa::fuzz::utf8ToGbkReference(utf8);
    if (ok != reference.has_value() || (ok && gbk != *reference)) {
        dump("utf8", utf8);
        dump("tables", ok ? gbk : "(refused)");
        dump("iconv", reference ? *reference : "(refused)");
        FUZZ_CHECK(!"the tables write GBK as the converter does");
    }
    const std::string_view cut = vorpa::text::untilNul(utf8);
    const std::string local = vorpa::utf8ToLocal(utf8);
    FUZZ_CHECK(
        local ==
        vorpa::CodePageConverter(vorpa::CodePageConverter::Direction::Utf8ToLocal).convert(cut));
    if (ok && cut.size() == utf8.size()) {
        FUZZ_CHECK(vorpa::gbk::toLocal(utf8) == local);
    }
    if (ok) {
        // Every character GBK has comes back as itself.
        std::string back;
        FUZZ_CHECK(vorpa::gbk::appendUtf8(gbk, back));
        if (back != utf8) {
            dump("utf8", utf8);
            dump("back", back);
            FUZZ_CHECK(!"UTF-8 -> GBK -> UTF-8 gives the same text");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkAsGbk(input);
    checkAsUtf8(input);
    return 0;
}
