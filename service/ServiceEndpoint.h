#pragma once

// Where the service lives: a base URL "scheme://host[:port]" from which the action endpoint
// and the registration page are formed.

#include <string>
#include <string_view>

namespace vorpa {

class ServiceEndpoint {
  public:
    static constexpr std::string_view kEnvironmentVariable = "VORPA_SERVICE_URL";
    static constexpr std::string_view kReferrerAccount = "qemvo7";

    explicit ServiceEndpoint(std::string_view baseUrl);

    // VORPA_SERVICE_URL when set and not empty, else the default fixed at build time.
    static ServiceEndpoint fromEnvironment();
    // The address fixed at build time (-DVORPA_DEFAULT_SERVICE_URL).
    static std::string_view defaultBaseUrl();

    const std::string& baseUrl() const { return base_; }

    // True for an http or https base URL with a host.
    bool isWebUrl() const;

    // The URL every action is posted to.
    std::string actionUrl() const { return base_ + "/do.aspx"; }

    // The sign-up page credited to the program's referrer account; empty when the base URL is
    // not an http or https URL, so nothing else is ever handed to the browser.
    std::string registrationUrl() const;

  private:
    std::string base_;
};

}  // namespace vorpa
