#include "service/ServiceClient.h"

#include <strings.h>
#include <algorithm>
#include <memory>
#include <optional>

namespace vorpa {
namespace {

struct UrlParts {
    std::string scheme;
    std::string host;
    std::string target;
    long port = 0;
};

struct CurlUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::optional<std::string> urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, flags) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<char, CurlStringDeleter> owned(raw);
    return std::string(raw);
}

std::optional<UrlParts> splitUrl(const std::string& text) {
    std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    UrlParts parts;
    auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    auto host = urlPart(url.get(), CURLUPART_HOST);
    auto port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) {
        return std::nullopt;
    }
    parts.scheme = *scheme;
    parts.host = *host;
    parts.port = std::strtol(port->c_str(), nullptr, 10);
    // The request target is everything from the first "/" after the authority onward.
    const auto authority = text.find("//");
    const auto slash = text.find('/', authority == std::string::npos ? 0 : authority + 2);
    parts.target = slash == std::string::npos ? "/" : text.substr(slash);
    return parts;
}

}  // namespace

ServiceClient::ServiceClient(CookieStore& cookies, ChannelLimits limits)
    : cookies_(cookies), limits_(limits) {}

ServiceClient::~ServiceClient() {
    if (agent_ != nullptr) {
        curl_easy_cleanup(agent_);
    }
}

bool ServiceClient::open(std::string_view method, std::string_view url) {
    const std::string urlText(url);
    auto parts = splitUrl(urlText);
    if (!parts) {
        // Nothing may go out to the previous URL: the following send fails, the reply is empty.
        if (agent_ != nullptr) {
            curl_easy_cleanup(agent_);
            agent_ = nullptr;
        }
        response_.clear();
        return false;
    }
    url_ = urlText;
    scheme_ = std::move(parts->scheme);
    host_ = std::move(parts->host);
    target_ = std::move(parts->target);
    port_ = parts->port;
    method_ = std::string(method);
    status_ = 0;
    headers_.clear();
    response_.clear();
    if (agent_ != nullptr) {
        curl_easy_cleanup(agent_);
    }
    agent_ = curl_easy_init();
    return agent_ != nullptr;
}

bool ServiceClient::send(std::string_view body) {
    if (agent_ == nullptr) {
        return false;
    }
    response_.clear();
    headers_.clear();
    status_ = 0;

    const bool isPost = strcasecmp(method_.c_str(), "POST") == 0;
    curl_slist* rawHeaders = nullptr;
    auto addHeader = [&rawHeaders](const std::string& line) {
        rawHeaders = curl_slist_append(rawHeaders, line.c_str());
    };
    addHeader("Accept: */*");
    addHeader("Host: " + host_);
    if (isPost) {
        addHeader("Content-Type: application/x-www-form-urlencoded");
        // libcurl writes "Content-Length: N" for the body itself and leaves it out when a
        // redirect turns the request into a GET; a length of our own would stay on that GET
        // and make the server wait for a body that never comes. An empty body gets none.
        if (body.empty()) {
            addHeader("Content-Length:");
        }
        addHeader("Cache-Control: no-cache");
    }
    addHeader("Expect:");
    std::unique_ptr<curl_slist, HeaderListDeleter> headerList(rawHeaders);

    CURL* h = agent_;
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_URL, url_.c_str());
    if (isPost) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    } else if (strcasecmp(method_.c_str(), "GET") != 0) {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method_.c_str());
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // direct, whatever the environment says
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(h, CURLOPT_SHARE, cookies_.handle());
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // turns the cookie engine on
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits_.exchangeTimeoutMs);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ServiceClient::onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ServiceClient::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);

    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status_);
    // The handle may not keep pointers to the header list past this call.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    return rc == CURLE_OK || (status_ != 0 && rc == CURLE_WRITE_ERROR);
}

std::size_t ServiceClient::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* client = static_cast<ServiceClient*>(self);
    const std::size_t bytes = size * count;
    const std::size_t room = client->limits_.maxBodyBytes - client->response_.size();
    client->response_.append(data, std::min(bytes, room));
    // Returning less than was offered ends the exchange once the cap is reached.
    return bytes <= room ? bytes : 0;
}

std::size_t ServiceClient::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* client = static_cast<ServiceClient*>(self);
    client->headers_.append(data, size * count);
    return size * count;
}

}  // namespace vorpa
