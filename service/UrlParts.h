#pragma once

#include <optional>
#include <string>

namespace vorpa {

// A URL split the way the channel needs it.
struct UrlParts {
    std::string scheme;        // lower case
    std::string host;          // as written, without brackets' contents changed
    std::string target;        // everything from the first "/" after the authority, or "/"
    long port = 0;             // the URL's, else the scheme's default
    bool hasUserInfo = false;  // a user name or password before the host ("x:y@")
};

struct CurlLibrary;

// Splits an absolute URL with libcurl's URL parser (which must be loaded); nothing when it
// cannot be split or names no host.
std::optional<UrlParts> splitUrl(const CurlLibrary& curl, const std::string& text);

// "scheme://host:port" of a split URL, without path or query (which may hold secrets).
std::string originText(const UrlParts& url);

}  // namespace vorpa
