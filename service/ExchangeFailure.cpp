/*
 * Turns a failed exchange into one sentence for the user, in Chinese or in English. Both versions
 * switch over the failure's kind and build the text from its endpoint, code and detail; the kind
 * decides which of these are read and what the code means. The Chinese text is put together in
 * UTF-8 and converted once at the end, while the English one is returned as built.
 */
#include "service/ExchangeFailure.h"

#include <cerrno>

#include "util/Encoding.h"

namespace vorpa {
namespace {

// "64 KiB", "1 MiB": a cap as a user reads it (caps are whole KiB).
std::string byteSize(long bytes) {
    // Whole multiples only, so no size is rounded: 1048576 gives "1 MiB", 1572864 gives "1536 KiB"
    // and 1500 gives "1500 bytes".
    if (bytes >= (1L << 20) && bytes % (1L << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= 1024 && bytes % 1024 == 0) {
        return std::to_string(bytes / 1024) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

std::string connectReason(long osError) {
    // Any other number, 0 included, falls to the general wording, so the sentence always has a
    // reason in its brackets.
    switch (osError) {
        case ECONNREFUSED:
            return "连接被拒绝";
        case ENETUNREACH:
            return "网络不可达";
        case EHOSTUNREACH:
            return "主机不可达";
        case ETIMEDOUT:
            return "连接超时";
        default:
            return "连接失败";
    }
}

std::string describeUtf8(const ExchangeFailure& f) {
    using Kind = ExchangeFailure::Kind;
    const std::string& at = f.endpoint;
    // There is no default case, which lets the compiler warn when a new kind has no text here. The
    // same kinds are handled in describeFailureInEnglish, so a new one needs a sentence in both.
    switch (f.kind) {
        case Kind::None:
        // The empty text means there is nothing to show, not that the description failed.
        case Kind::Aborted:
            return {};
        case Kind::InvalidUrl:
            return "服务地址无效（" + at + "）";
        case Kind::CannotResolve:
            return "无法连接服务 " + at + "（找不到该主机）";
        case Kind::CannotConnect:
            // Here `code` is a system error number; further down it is an HTTP status or a size in
            // bytes.
            return "无法连接服务 " + at + "（" + connectReason(f.code) + "）";
        case Kind::TimedOut:
            return "服务 " + at + " 无应答（等待超时）";
        case Kind::CutOff:
            return "服务 " + at + " 的回复中途断开";
        case Kind::ErrorStatus:
            return "服务 " + at + " 出错（HTTP " + std::to_string(f.code) + "）";
        case Kind::RefusedRedirect:
            return "服务 " + at + " 要求转到其他地址 " + f.detail + "，已拒绝";
        case Kind::TooManyRedirects:
            return "服务 " + at + " 转向次数过多";
        case Kind::OversizedReply:
            // `code` is the limit that was exceeded, not the size of the reply: 65536 reads as "超过
            // 64 KiB".
            return "服务 " + at + " 的回复格式不对（超过 " + byteSize(f.code) + "），已拒绝";
        case Kind::Other:
            return "与服务 " + at + " 通信失败（" + f.detail + "）";
        // The endpoint is left out, since the fault lies with the local library and not with any
        // service.
        case Kind::NoTransport:
            return "无法发送请求（未能加载网络库：" + f.detail + "）";
    }
    // Reached only if `kind` holds a value outside the enumeration.
    return {};
}

std::string connectReasonInEnglish(long osError) {
    // Covers the same error numbers as connectReason, so both languages tell the same cases apart.
    switch (osError) {
        case ECONNREFUSED:
            return "connection refused";
        case ENETUNREACH:
            return "network unreachable";
        case EHOSTUNREACH:
            return "host unreachable";
        case ETIMEDOUT:
            return "connection timed out";
        default:
            return "connection failed";
    }
}

}  // namespace

// Endpoint and detail are inserted unchanged, so the result is ASCII only as long as they are. For
// example, ErrorStatus with code 502 at "localhost:80" gives "the service at localhost:80 failed
// (HTTP 502)".
std::string describeFailureInEnglish(const ExchangeFailure& f) {
    using Kind = ExchangeFailure::Kind;
    const std::string& at = f.endpoint;
    switch (f.kind) {
        case Kind::None:
        case Kind::Aborted:
            return {};
        case Kind::InvalidUrl:
            return "invalid service address (" + at + ")";
        case Kind::CannotResolve:
            return "cannot reach the service at " + at + " (host not found)";
        case Kind::CannotConnect:
            return "cannot reach the service at " + at + " (" + connectReasonInEnglish(f.code) +
                   ")";
        case Kind::TimedOut:
            return "the service at " + at + " did not answer in time";
        case Kind::CutOff:
            return "the service at " + at + " broke off its answer";
        case Kind::ErrorStatus:
            return "the service at " + at + " failed (HTTP " + std::to_string(f.code) + ")";
        case Kind::RefusedRedirect:
            return "the service at " + at + " redirected to " + f.detail + ", which was refused";
        case Kind::TooManyRedirects:
            return "the service at " + at + " redirected too often";
        case Kind::OversizedReply:
            return "the service at " + at + " sent a malformed reply (over " + byteSize(f.code) +
                   "), which was refused";
        case Kind::Other:
            return "exchange with the service at " + at + " failed (" + f.detail + ")";
        case Kind::NoTransport:
            return "cannot send requests: the network library could not be loaded (" + f.detail +
                   ")";
    }
    return {};
}

// The conversion happens here, once, so the helpers above must keep to UTF-8; a piece already in
// the local encoding would be converted twice.
std::string describeFailure(const ExchangeFailure& failure) {
    // Host names and library texts are ASCII (an IDN host arrives punycoded), so the whole
    // message converts cleanly.
    return utf8ToLocal(describeUtf8(failure));
}

}  // namespace vorpa
