#pragma once

// The sign-up page of the service (GET /reg.html?refer_uid=...) and the page that answers
// its form (POST /reg.html). UTF-8 HTML; every text taken from a request is escaped.

#include <string>

namespace vorpa::sim {

// The form, naming the referring account; `message` (may be empty) explains a refused
// sign-up.
std::string signUpPage(const std::string& referrer, const std::string& message);

// The confirmation after a successful sign-up.
std::string signedUpPage(const std::string& account, const std::string& referrer);

}  // namespace vorpa::sim
