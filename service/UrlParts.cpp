/*
 * Splits an absolute URL with libcurl's parser, except for the request target, which is cut from
 * the original text so that it stays as written.
 */
#include "service/UrlParts.h"

#include <cstdlib>

#include "service/CurlLibrary.h"

namespace vorpa {
namespace {

std::optional<std::string> urlPart(const CurlLibrary& curl, CURLU* url, CURLUPart part,
                                   unsigned flags = 0) {
    char* raw = nullptr;
    // libcurl reports an absent part as an error code, so nullopt also means "not in this URL".
    if (curl.urlGet(url, part, &raw, flags) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    // Frees libcurl's string on return, after the copy is made.
    const CurlOwned<char, void> owned(raw, {curl.free});
    return std::string(raw);
}

}  // namespace

std::optional<UrlParts> splitUrl(const CurlLibrary& curl, const std::string& text) {
    const CurlOwned<CURLU> url(curl.urlInit(), {curl.urlCleanup});
    // With no flags set, text without a scheme is refused rather than guessed at.
    if (!url || curl.urlSet(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto scheme = urlPart(curl, url.get(), CURLUPART_SCHEME);
    auto host = urlPart(curl, url.get(), CURLUPART_HOST);
    auto port = urlPart(curl, url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port || host->empty()) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = *scheme;
    parts.host = *host;
    parts.port = std::strtol(port->c_str(), nullptr, 10);
    parts.hasUserInfo = urlPart(curl, url.get(), CURLUPART_USER).has_value() ||
                        urlPart(curl, url.get(), CURLUPART_PASSWORD).has_value();
    // The request target is everything from the first "/" after the authority onward.
    const auto authority = text.find("//");
    const auto slash = text.find('/', authority == std::string::npos ? 0 : authority + 2);
    parts.target = slash == std::string::npos ? "/" : text.substr(slash);
    return parts;
}

std::string originText(const UrlParts& url) {
    return url.scheme + "://" + url.host + ":" + std::to_string(url.port);
}

}  // namespace vorpa
