#pragma once

// Why an exchange did not bring back a good answer, for telling the user.

#include <string>

namespace vorpa {

struct ExchangeFailure {
    enum class Kind {
        None,              // an answer came back with a status below 400
        InvalidUrl,        // open could not split the URL, or no transfer could be prepared
        CannotResolve,     // the host name is unknown
        CannotConnect,     // no connection: refused, unreachable, connect time-out
        TimedOut,          // connected, but the whole answer did not come in time
        CutOff,            // the connection broke before the whole answer was in
        ErrorStatus,       // an answer with status 400 or above (the exchange itself succeeded)
        RefusedRedirect,   // a redirect elsewhere: another host, port or scheme, or a login
        TooManyRedirects,  // more redirects than the channel follows
        OversizedReply,    // a reply longer than its request's kind can be: malformed, refused
        Aborted,           // ended by the program (the window closed), or never started
        Other,             // any other transport error
        NoTransport,       // libcurl could not be loaded, so nothing can be sent at all
    };

    Kind kind = Kind::None;
    // "host:port" of the hop that failed: the endpoint, or where a followed redirect led.
    std::string endpoint;
    // Kind-specific: the system's error number for CannotConnect, the status for ErrorStatus,
    // the largest reply allowed (bytes) for OversizedReply.
    long code = 0;
    // RefusedRedirect: "scheme://host:port" the service tried to send us to. Other: the
    // library's error text. NoTransport: why the library could not be loaded.
    std::string detail;

    bool failed() const { return kind != Kind::None; }
};

// The reason in plain Chinese, as a GBK text, for the status bar; for example
// "无法连接服务 127.0.0.1:9（连接被拒绝）". Empty for Kind::None and Kind::Aborted, which the
// user needs no word about.
std::string describeFailure(const ExchangeFailure& failure);

// The same reason in English (ASCII), for a user who asked for English; for example
// "cannot reach the service at 127.0.0.1:9 (connection refused)".
std::string describeFailureInEnglish(const ExchangeFailure& failure);

}  // namespace vorpa
