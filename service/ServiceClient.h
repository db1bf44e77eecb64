#pragma once

// The HTTP client of the service channel: open a URL, send one body, read the whole reply.

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "service/CookieStore.h"

namespace vorpa {

struct ChannelLimits {
    long connectTimeoutMs = 10'000;
    long exchangeTimeoutMs = 60'000;
    std::size_t maxBodyBytes = std::size_t{64} << 20;
};

class ServiceClient {
  public:
    static constexpr std::string_view kUserAgent =
        "Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US) AppleWebKit/534.10 (KHTML, like Gecko) "
        "Chrome/7.0.536.2 Safari/534.10";

    explicit ServiceClient(CookieStore& cookies, ChannelLimits limits = {});
    ~ServiceClient();
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    // Parses the URL and prepares a fresh exchange; the previous reply is dropped. False when
    // the URL cannot be split or no transfer handle can be made; a following send then fails.
    bool open(std::string_view method, std::string_view url);

    // Sends the prepared request with `body` and reads the whole reply, whatever its status.
    // True when an answer came back. A broken connection keeps what arrived until then.
    bool send(std::string_view body);

    // The body read by the last send since the last open; empty when there is none.
    std::string responseText() const { return response_; }

    // The HTTP status of the last answer, 0 when there was none.
    long statusCode() const { return status_; }

    const std::string& host() const { return host_; }
    const std::string& target() const { return target_; }

  private:
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);

    CookieStore& cookies_;
    ChannelLimits limits_;
    CURL* agent_ = nullptr;
    std::string url_;
    std::string scheme_;
    std::string host_;
    std::string target_;
    std::string method_;
    long port_ = 0;
    long status_ = 0;
    std::string headers_;
    std::string response_;
};

}  // namespace vorpa
