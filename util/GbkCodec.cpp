#include "util/GbkCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorpa::gbk {
namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;
constexpr unsigned kTrailCount = kLastTrail - kFirstTrail + 1;
constexpr std::size_t kPairCount = (kLastLead - kFirstLead + 1) * kTrailCount;
constexpr std::size_t kPairSlots = 0x10000;  // indexed by lead << 8 | trail
constexpr unsigned char kEuroByte = 0x80;    // the one single-byte character above ASCII

// The UTF-8 form of one GBK character: two or three bytes; length 0 marks a byte sequence
// that is not GBK.
struct Utf8Char {
    unsigned char bytes[3] = {};
    unsigned char length = 0;
};

struct Tables {
    std::vector<Utf8Char> pairToUtf8 = std::vector<Utf8Char>(kPairSlots);
    Utf8Char euroToUtf8;
    // GBK form of each code point of the Basic Multilingual Plane: lead << 8 | trail for a
    // pair, the byte itself for a single byte, 0 when GBK lacks the character.
    std::vector<std::uint16_t> codePointToLocal = std::vector<std::uint16_t>(0x10000, 0);
};

std::size_t pairIndex(unsigned lead, unsigned trail) {
    return lead << 8 | trail;
}

// Decodes one well-formed UTF-8 character of two or three bytes (a non-ASCII character of the
// Basic Multilingual Plane); returns its length, or 0.
std::size_t decodeBmp(const unsigned char* p, std::size_t left, std::uint32_t& codePoint) {
    if (left >= 3 && (p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        codePoint = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        return (codePoint >= 0x800 && !surrogate) ? 3 : 0;
    }
    if (left >= 2 && p[0] >= 0xC2 && p[0] <= 0xDF && (p[1] & 0xC0) == 0x80) {
        codePoint = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
        return 2;
    }
    return 0;
}

// The character at `p` as a table entry; length 0 when it is not a non-ASCII BMP character.
Utf8Char readUtf8Char(const unsigned char* p, std::size_t left) {
    Utf8Char c;
    std::uint32_t codePoint = 0;
    const std::size_t len = decodeBmp(p, left, codePoint);
    if (len != 0) {
        std::memcpy(c.bytes, p, len);
        c.length = static_cast<unsigned char>(len);
    }
    return c;
}

// Converts every two-byte code in one pass (restarting after each unknown pair) and records
// what each known code becomes.
void fillPairs(iconv_t handle, Tables& tables) {
    std::string codes;
    codes.reserve(kPairCount * 2);
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
        for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
            codes.push_back(static_cast<char>(lead));
            codes.push_back(static_cast<char>(trail));
        }
    }
    std::string out(kPairCount * 4, '\0');
    char* in = codes.data();
    std::size_t inLeft = codes.size();
    while (inLeft > 0) {
        const std::size_t firstPair = static_cast<std::size_t>(in - codes.data()) / 2;
        const auto* pairBytes = reinterpret_cast<const unsigned char*>(codes.data());
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        const std::size_t rc = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
        const std::size_t consumed = static_cast<std::size_t>(in - codes.data()) / 2 - firstPair;
        // Each converted pair gave exactly one character; walk them side by side.
        const auto* produced = reinterpret_cast<const unsigned char*>(out.data());
        const std::size_t producedSize = out.size() - outLeft;
        std::size_t at = 0;
        for (std::size_t i = 0; i < consumed && at < producedSize; ++i) {
            const Utf8Char c = readUtf8Char(produced + at, producedSize - at);
            if (c.length == 0) {
                break;  // not one BMP character per pair: leave the rest unknown
            }
            const std::size_t pair = firstPair + i;
            tables.pairToUtf8[pairIndex(pairBytes[2 * pair], pairBytes[2 * pair + 1])] = c;
            at += c.length;
        }
        if (rc != static_cast<std::size_t>(-1)) {
            break;
        }
        // An unknown pair: skip it and go on from the next one.
        const std::size_t skip = std::min<std::size_t>(2 - (in - codes.data()) % 2, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
}

void fillEuro(iconv_t handle, Tables& tables) {
    char byte = static_cast<char>(kEuroByte);
    char* in = &byte;
    std::size_t inLeft = 1;
    unsigned char out[4] = {};
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    if (iconv(handle, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
        tables.euroToUtf8 = readUtf8Char(out, sizeof out - outLeft);
    }
}

std::uint32_t codePointOf(const Utf8Char& c) {
    std::uint32_t codePoint = 0;
    decodeBmp(c.bytes, c.length, codePoint);
    return codePoint;
}

// The reverse direction follows from the forward one: every GBK character converts to a
// distinct code point and back.
void fillReverse(Tables& tables) {
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
        for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
            const Utf8Char& c = tables.pairToUtf8[pairIndex(lead, trail)];
            if (c.length == 0) {
                continue;
            }
            auto& slot = tables.codePointToLocal[codePointOf(c)];
            if (slot == 0) {
                slot = static_cast<std::uint16_t>(lead << 8 | trail);
            }
        }
    }
    if (tables.euroToUtf8.length != 0) {
        tables.codePointToLocal[codePointOf(tables.euroToUtf8)] = kEuroByte;
    }
}

Tables buildTables() {
    Tables tables;
    const iconv_t handle = iconv_open("UTF-8", "CP936");
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        return tables;  // everything beyond ASCII reads as not GBK
    }
    fillPairs(handle, tables);
    fillEuro(handle, tables);
    iconv_close(handle);
    fillReverse(tables);
    return tables;
}

const Tables& tables() {
    static const Tables built = buildTables();
    return built;
}

// Copies the run of ASCII bytes at the start of [p, end) to `w`, eight at a time where it can;
// returns the run's length.
std::size_t copyAsciiRun(const unsigned char* p, const unsigned char* end, char* w) {
    const unsigned char* q = p;
    while (end - q >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, q, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) {
            break;
        }
        std::memcpy(w + (q - p), &word, sizeof word);
        q += 8;
    }
    while (q < end && *q < 0x80) {
        w[q - p] = static_cast<char>(*q);
        ++q;
    }
    return static_cast<std::size_t>(q - p);
}

// Whether [p, end) is ASCII throughout, eight bytes at a time where it can.
bool isAscii(const unsigned char* p, const unsigned char* end) {
    for (; end - p >= 8; p += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) {
            return false;
        }
    }
    return std::all_of(p, end, [](unsigned char c) { return c < 0x80; });
}

// Room for 1.5 output bytes per input byte (what ASCII and pairs need at most) and for one
// four-byte store past the last character.
std::size_t roomFor(std::size_t inputLeft) {
    return inputLeft + inputLeft / 2 + 8;
}

const unsigned char* bytesOf(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Where a conversion into a fixed buffer stopped.
struct Progress {
    const unsigned char* in;
    char* out;
    enum { Done, NotGbk, NeedRoom } status;
};

// Converts GBK into the buffer [w, limit). ASCII and pairs never need more than roomFor() of
// what is left; only a euro byte (one byte, three in UTF-8) can run short, and then the
// conversion stops so that the caller can grow the buffer.
Progress toUtf8(const Tables& t, const unsigned char* p, const unsigned char* end, char* w,
                const char* limit) {
    while (p < end) {
        if (*p < 0x80) {
            const std::size_t run = copyAsciiRun(p, end, w);
            p += run;
            w += run;
            continue;
        }
        // A run of pairs; an unknown pair, a lead byte of 0xFF or a lone lead byte fails.
        while (end - p >= 2 && *p >= kFirstLead) {
            const Utf8Char& c = t.pairToUtf8[pairIndex(p[0], p[1])];
            if (c.length == 0) {
                return {p, w, Progress::NotGbk};
            }
            std::memcpy(w, c.bytes, sizeof c.bytes);
            w += c.length;
            p += 2;
        }
        if (p == end || *p < 0x80) {
            continue;
        }
        if (*p != kEuroByte || t.euroToUtf8.length == 0) {
            return {p, w, Progress::NotGbk};
        }
        if (static_cast<std::size_t>(limit - w) < 2 + roomFor(static_cast<std::size_t>(end - p))) {
            return {p, w, Progress::NeedRoom};
        }
        std::memcpy(w, t.euroToUtf8.bytes, sizeof t.euroToUtf8.bytes);
        w += t.euroToUtf8.length;
        ++p;
    }
    return {p, w, Progress::Done};
}

// Converts UTF-8 into the buffer at `w`, which is at least as large as the input. Sets
// `clean` to false when a character had to become "?". Returns the end of the output.
char* toLocal(const Tables& t, const unsigned char* p, const unsigned char* end, char* w,
              bool& clean) {
    while (p < end) {
        if (*p < 0x80) {
            const std::size_t run = copyAsciiRun(p, end, w);
            p += run;
            w += run;
            continue;
        }
        std::uint32_t codePoint = 0;
        std::size_t len = 0;
        if (end - p >= 3 && (p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 &&
            (p[2] & 0xC0) == 0x80) {
            // The common case (all Chinese characters): decoded here without a call.
            codePoint = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
            len = codePoint >= 0x800 && (codePoint < 0xD800 || codePoint > 0xDFFF) ? 3 : 0;
        } else {
            len = decodeBmp(p, static_cast<std::size_t>(end - p), codePoint);
        }
        const std::uint16_t local = len == 0 ? 0 : t.codePointToLocal[codePoint];
        if (local == 0) {
            // Skip the whole unknown character, or one byte of a malformed sequence.
            std::size_t skip = len != 0 ? len : 1;
            if (len == 0 && end - p >= 4 && p[0] >= 0xF0 && p[0] <= 0xF4 && (p[1] & 0xC0) == 0x80 &&
                (p[2] & 0xC0) == 0x80 && (p[3] & 0xC0) == 0x80) {
                skip = 4;
            }
            *w++ = '?';
            p += skip;
            clean = false;
            continue;
        }
        if (local > 0xFF) {
            *w++ = static_cast<char>(local >> 8);
        }
        *w++ = static_cast<char>(local & 0xFF);
        p += len;
    }
    return w;
}

}  // namespace

// ASCII reads alike in both: such a text is appended as it is, without the tables, so that
// nothing builds them before a text that needs them comes along.

bool appendUtf8(std::string_view local, std::string& out) {
    if (isAscii(bytesOf(local), bytesOf(local) + local.size())) {
        out.append(local);
        return true;
    }
    const Tables& t = tables();
    const auto* p = bytesOf(local);
    const auto* end = p + local.size();
    const std::size_t old = out.size();
    std::size_t written = old;
    std::size_t room = roomFor(local.size()) + 2;
    for (;;) {
        out.resize(written + room);
        const Progress progress = toUtf8(t, p, end, out.data() + written, out.data() + out.size());
        p = progress.in;
        written = static_cast<std::size_t>(progress.out - out.data());
        if (progress.status != Progress::NeedRoom) {
            out.resize(progress.status == Progress::Done ? written : old);
            return progress.status == Progress::Done;
        }
        // Room for the rest even if all of it were euro bytes: no second stop.
        room = 3 * static_cast<std::size_t>(end - p) + 10;
    }
}

bool appendLocal(std::string_view utf8, std::string& out) {
    if (isAscii(bytesOf(utf8), bytesOf(utf8) + utf8.size())) {
        out.append(utf8);
        return true;
    }
    const Tables& t = tables();
    bool clean = true;
    const std::size_t old = out.size();
    out.resize(old + utf8.size());  // no character grows on the way to GBK
    char* end = toLocal(t, bytesOf(utf8), bytesOf(utf8) + utf8.size(), out.data() + old, clean);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return clean;
}

std::string toLocal(std::string_view utf8) {
    if (isAscii(bytesOf(utf8), bytesOf(utf8) + utf8.size())) {
        return std::string(utf8);
    }
    std::string out(utf8.size(), '\0');
    bool clean = true;
    char* end = toLocal(tables(), bytesOf(utf8), bytesOf(utf8) + utf8.size(), out.data(), clean);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

}  // namespace vorpa::gbk
