#pragma once

// The HTTP client of the service channel: open a URL, send one body, read the whole reply.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "service/CookieStore.h"
#include "service/ExchangeFailure.h"
#include "service/ExchangeWaiter.h"

namespace vorpa {

struct ChannelLimits {
    long connectTimeoutMs = 10'000;
    long exchangeTimeoutMs = 60'000;
    std::size_t maxBodyBytes = std::size_t{64} << 20;
    // A PEM file of further certificate authorities an https service may be signed by, beside
    // the system's (a service behind a private authority); empty: the system's alone.
    std::string trustedCertificatesFile = {};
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

    // Exchanges from now on are waited for through `waiter` (null: right in send), and so is
    // loading libcurl on the store's first open. The waiter must outlive its use here.
    void setWaiter(ExchangeWaiter* waiter);

    // Called at the end of every send, on the sending thread, with how it ended.
    using Observer = std::function<void(const ExchangeFailure&)>;
    void setObserver(Observer observer);

    // Parses the URL and prepares a fresh exchange; the previous reply, URL and status are
    // forgotten (only an idle connection to the host outlives them), and so is a limit set by
    // limitReply. False when the URL cannot be split or no transfer can be prepared; a following
    // send then fails.
    bool open(std::string_view method, std::string_view url);

    // Until the next open: a reply body longer than `maxBytes` is malformed for what was asked.
    // Its exchange ends as soon as the body runs over, fails with Kind::OversizedReply and keeps
    // nothing of it. Without a limit, a body over ChannelLimits::maxBodyBytes is cut there and
    // what fits is the reply.
    void limitReply(std::size_t maxBytes);

    // Sends the prepared request with `body` and reads the whole reply, whatever its status.
    // True when a whole answer came back. False when none did: no connection, time-out, a
    // reply cut off in its head or body, a redirect that is refused, an aborted exchange.
    // A body cut off keeps what arrived of it; every other failure leaves the reply empty.
    bool send(std::string_view body);

    // send without waiting: the exchange runs through the waiter's startExchange, and
    // `finished` is called once it has ended, from the waiter's event loop; the reply is then
    // read as after send (responseText, completed, failure), and the observer has been told.
    // Without a waiter, or with one that starts no exchange this way, the exchange is made by
    // send in this call and `finished` called before it returns. Until `finished`, the client takes
    // no other open or send.
    void startSend(std::string body, std::function<void()> finished);
    // Whether a startSend has not finished yet.
    bool sending() const;

    // The body read by the last send since the last open; empty when there is none.
    std::string responseText() const;
    // The same body handed over rather than copied; the client holds none afterwards (its
    // response text is then empty).
    std::string takeResponseText();

    // The HTTP status of the last answer, 0 when there was none.
    long statusCode() const;

    // Whether the last send since the last open brought back a whole answer.
    bool completed() const;

    // Why the last exchange since the last open failed; Kind::None after a good answer (and
    // Kind::ErrorStatus for an answer of status 400 or above, which send counts as an answer).
    const ExchangeFailure& failure() const;

    const std::string& host() const;
    const std::string& target() const;

  private:
    bool exchange(std::string_view body);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorpa
