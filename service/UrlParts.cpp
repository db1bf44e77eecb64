#include "service/UrlParts.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace vorpa {
namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};

std::optional<std::string> urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, flags) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<char, CurlStringDeleter> owned(raw);
    return std::string(raw);
}

}  // namespace

std::optional<UrlParts> splitUrl(const std::string& text) {
    std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    auto host = urlPart(url.get(), CURLUPART_HOST);
    auto port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port || host->empty()) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = *scheme;
    parts.host = *host;
    parts.port = std::strtol(port->c_str(), nullptr, 10);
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
