#include "service/ServiceClient.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <utility>

#include "service/CurlLibrary.h"
#include "service/RedirectRule.h"
#include "service/SharedTransferState.h"
#include "service/UrlParts.h"

namespace vorpa {
namespace {

// How long one wait for socket activity may last before the loop looks again; libcurl's own
// time-outs end it sooner, and an abort wakes it at once.
constexpr int kPollLimitMs = 1000;

using HeaderList = CurlOwned<curl_slist>;

bool isPostMethod(const std::string& method) {
    return strcasecmp(method.c_str(), "POST") == 0;
}

bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request one hop of an exchange sends.
struct Hop {
    std::string url;
    std::string method;
    bool withBody = false;
};

// The method after a redirect, as browsers and libcurl do it: 303 makes any request a GET,
// 301 and 302 turn a POST into a GET, 307 and 308 repeat the request as it was.
Hop nextHop(const Hop& hop, long status, std::string url) {
    Hop next{std::move(url), hop.method, hop.withBody};
    const bool toGet = status == 303 ? strcasecmp(hop.method.c_str(), "HEAD") != 0
                                     : (status == 301 || status == 302) && isPostMethod(hop.method);
    if (toGet) {
        next.method = "GET";
        next.withBody = false;
    }
    return next;
}

}  // namespace

struct ServiceClient::Impl {
    Impl(CookieStore& cookies, ChannelLimits channelLimits)
        : shared(cookies.shared()), limits(channelLimits) {}

    ~Impl() {
        if (multi != nullptr) {
            curl->multiCleanup(multi);
        }
        if (easy != nullptr) {
            curl->easyCleanup(easy);
        }
    }

    // Loads and sets libcurl up on the first exchange of the process; null (and the failure
    // recorded) when it cannot be loaded.
    const CurlLibrary* library() {
        if (curl == nullptr) {
            if (waiter != nullptr && !shared.loadAttempted()) {
                // Loading libcurl and the libraries under it takes a frame or more: it is waited
                // for as an exchange is, so that a window stays responsive meanwhile. It cannot
                // be cut short; a waiter that runs nothing any more leaves it to the line below.
                waiter->awaitExchange([this] { shared.curl(); }, [] {});
            }
            const CurlLibrary& loaded = shared.curl();
            if (!loaded.loaded()) {
                failure.kind = ExchangeFailure::Kind::NoTransport;
                failure.detail = loaded.error;
                return nullptr;
            }
            curl = &loaded;
            share = shared.share();
        }
        return curl;
    }

    bool ensureHandles() {
        if (easy == nullptr) {
            easy = curl->easyInit();
        }
        if (multi == nullptr) {
            multi = curl->multiInit();
        }
        return easy != nullptr && multi != nullptr;
    }

    void forgetExchange() {
        status = 0;
        answered = false;
        headers.clear();
        response.clear();
        failure = {};
        if (url) {
            failure.endpoint = hostAndPort(*url);
        }
    }

    static std::string hostAndPort(const UrlParts& parts) {
        return parts.host + ":" + std::to_string(parts.port);
    }

    HeaderList requestHeaders(bool withBody, std::string_view body) const;
    void configure(const Hop& hop, std::string_view body, curl_slist* headerList);
    CURLcode transfer();
    bool runExchange(std::string_view body);
    void recordTransportFailure(CURLcode rc);
    bool fail(ExchangeFailure::Kind kind, bool keepBody = false) {
        failure.kind = kind;
        if (!keepBody) {
            response.clear();
        }
        return false;
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);

    SharedTransferState& shared;
    ChannelLimits limits;
    ExchangeWaiter* waiter = nullptr;
    Observer observer;
    // Both taken on the first open, once libcurl is loaded and set up.
    const CurlLibrary* curl = nullptr;
    CURLSH* share = nullptr;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    // Set from the waiting thread, read by the transfer loop wherever that runs.
    std::atomic<bool> abortRequested{false};
    // A startSend under way, and how its exchange ended (written by its worker, read once the
    // waiter has reported it finished).
    bool sending = false;
    bool sentAnswered = false;

    bool prepared = false;
    std::optional<UrlParts> url;
    std::string urlText;
    std::string method;
    std::string emptyText;

    long status = 0;
    bool answered = false;
    bool headEnded = false;
    bool capReached = false;
    // limitReply's limit for this exchange, and whether a body ran over it.
    std::optional<std::size_t> replyLimit;
    bool oversized = false;
    std::string headers;
    std::string response;
    ExchangeFailure failure;
};

HeaderList ServiceClient::Impl::requestHeaders(bool withBody, std::string_view body) const {
    curl_slist* list = nullptr;
    auto add = [this, &list](const std::string& line) {
        list = curl->slistAppend(list, line.c_str());
    };
    add("Accept: */*");
    // The host name alone, also on a followed redirect, which only ever stays on this host.
    add("Host: " + url->host);
    if (isPostMethod(method)) {
        add("Content-Type: application/x-www-form-urlencoded");
        // libcurl writes "Content-Length: N" for the body itself and leaves it out when a
        // redirect turns the request into a GET; a length of our own would stay on that GET
        // and make the server wait for a body that never comes. An empty body gets none.
        if (!withBody || body.empty()) {
            add("Content-Length:");
        }
        add("Cache-Control: no-cache");
    }
    add("Expect:");
    return HeaderList(list, {curl->slistFreeAll});
}

void ServiceClient::Impl::configure(const Hop& hop, std::string_view body, curl_slist* headerList) {
    CURL* h = easy;
    const CurlLibrary& c = *curl;
    c.easyReset(h);
    c.easySetopt(h, CURLOPT_URL, hop.url.c_str());
    if (isPostMethod(hop.method)) {
        c.easySetopt(h, CURLOPT_POST, 1L);
        c.easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        c.easySetopt(h, CURLOPT_POSTFIELDS, body.data());
    } else if (strcasecmp(hop.method.c_str(), "GET") != 0) {
        c.easySetopt(h, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
    c.easySetopt(h, CURLOPT_HTTPHEADER, headerList);
    c.easySetopt(h, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    c.easySetopt(h, CURLOPT_PROXY, "");  // direct, whatever the environment says
    // Redirects are followed here, hop by hop, so that each target is checked before anything
    // of ours goes to it.
    c.easySetopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    c.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    if (!limits.trustedCertificatesFile.empty()) {
        c.easySetopt(h, CURLOPT_CAINFO, limits.trustedCertificatesFile.c_str());
    }
    if (share != nullptr) {
        c.easySetopt(h, CURLOPT_SHARE, share);
    }
    c.easySetopt(h, CURLOPT_COOKIEFILE, "");  // turns the cookie engine on
    c.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    c.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    c.easySetopt(h, CURLOPT_TIMEOUT_MS, limits.exchangeTimeoutMs);
    c.easySetopt(h, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    c.easySetopt(h, CURLOPT_WRITEDATA, this);
    c.easySetopt(h, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    c.easySetopt(h, CURLOPT_HEADERDATA, this);
}

CURLcode ServiceClient::Impl::transfer() {
    if (curl->multiAddHandle(multi, easy) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_FAILED_INIT;
    while (true) {
        int running = 0;
        if (curl->multiPerform(multi, &running) != CURLM_OK) {
            break;
        }
        int queued = 0;
        bool done = false;
        while (CURLMsg* message = curl->multiInfoRead(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done) {
            break;
        }
        if (abortRequested.load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Sleeps until a socket is ready, a libcurl timer is due, or an abort wakes it.
        if (curl->multiPoll(multi, nullptr, 0, kPollLimitMs, nullptr) != CURLM_OK) {
            break;
        }
    }
    // Taking the handle out mid-transfer closes its connection; a finished one goes back to
    // the pool for the next exchange.
    curl->multiRemoveHandle(multi, easy);
    return result;
}

void ServiceClient::Impl::recordTransportFailure(CURLcode rc) {
    using Kind = ExchangeFailure::Kind;
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
            fail(Kind::CannotResolve);
            return;
        case CURLE_COULDNT_CONNECT: {
            long osError = 0;
            curl->easyGetinfo(easy, CURLINFO_OS_ERRNO, &osError);
            failure.code = osError;
            fail(Kind::CannotConnect);
            return;
        }
        case CURLE_OPERATION_TIMEDOUT: {
            // Nothing of the request went out: the connection itself did not come up in time.
            long requestBytes = 0;
            curl->easyGetinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
            if (requestBytes == 0) {
                failure.code = ETIMEDOUT;
                fail(Kind::CannotConnect);
            } else {
                fail(Kind::TimedOut, headEnded);
            }
            return;
        }
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            fail(Kind::CutOff, headEnded);
            return;
        case CURLE_ABORTED_BY_CALLBACK:
            fail(Kind::Aborted);
            return;
        default:
            failure.detail = curl->easyStrerror(rc);
            fail(Kind::Other);
            return;
    }
}

bool ServiceClient::Impl::runExchange(std::string_view body) {
    using Kind = ExchangeFailure::Kind;
    Hop hop{urlText, method, isPostMethod(method)};
    // Where the current hop goes; a failure names it, not the URL the exchange was opened for.
    UrlParts hopPlace = *url;
    for (int redirects = 0;; ++redirects) {
        failure.endpoint = hostAndPort(hopPlace);
        status = 0;
        headEnded = false;
        capReached = false;
        oversized = false;
        headers.clear();
        response.clear();
        const HeaderList headerList = requestHeaders(hop.withBody, body);
        configure(hop, hop.withBody ? body : std::string_view(), headerList.get());
        const CURLcode rc = transfer();
        curl->easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // The handle may not keep pointers to the header list past this hop.
        curl->easySetopt(easy, CURLOPT_HTTPHEADER, nullptr);

        if (rc == CURLE_WRITE_ERROR && oversized) {
            failure.code = static_cast<long>(*replyLimit);
            return fail(Kind::OversizedReply);
        }
        // A body over the cap ends the transfer on purpose; what fits is the reply.
        const bool cappedAnswer = rc == CURLE_WRITE_ERROR && capReached && headEnded;
        if (rc != CURLE_OK && !cappedAnswer) {
            recordTransportFailure(rc);
            return false;
        }
        if (!headEnded) {
            // The connection closed inside the header block: no answer at all.
            return fail(Kind::CutOff);
        }

        char* location = nullptr;
        curl->easyGetinfo(easy, CURLINFO_REDIRECT_URL, &location);
        if (!isRedirectStatus(status) || location == nullptr) {
            if (status >= 400) {
                failure.kind = Kind::ErrorStatus;
                failure.code = status;
            }
            return true;
        }
        auto target = splitUrl(*curl, location);
        if (!target || !isFollowableRedirect(hopPlace, *target)) {
            // The place alone: the path and query may hold secrets, and user information is
            // never shown.
            failure.detail = target ? originText(*target) : std::string("?");
            return fail(Kind::RefusedRedirect);
        }
        if (redirects == kMaxRedirects) {
            return fail(Kind::TooManyRedirects);
        }
        hop = nextHop(hop, status, location);
        hopPlace = std::move(*target);
    }
}

std::size_t ServiceClient::Impl::onBody(char* data, std::size_t size, std::size_t count,
                                        void* self) {
    auto* impl = static_cast<Impl*>(self);
    const std::size_t bytes = size * count;
    if (impl->replyLimit && bytes > *impl->replyLimit - impl->response.size()) {
        // Malformed for what was asked: nothing more of it is read, nothing of it is kept.
        impl->oversized = true;
        impl->response.clear();
        return 0;
    }
    const std::size_t room = impl->limits.maxBodyBytes - impl->response.size();
    impl->response.append(data, std::min(bytes, room));
    if (bytes > room) {
        // Returning less than was offered ends the exchange once the cap is reached.
        impl->capReached = true;
        return 0;
    }
    return bytes;
}

std::size_t ServiceClient::Impl::onHeader(char* data, std::size_t size, std::size_t count,
                                          void* self) {
    auto* impl = static_cast<Impl*>(self);
    const std::string_view line(data, size * count);
    impl->headers.append(line);
    // Each answer (an interim 1xx one too) starts with its status line and ends with an empty
    // line; only a head that reached its empty line is whole.
    if (line.starts_with("HTTP/")) {
        impl->headEnded = false;
    } else if (line == "\r\n" || line == "\n") {
        impl->headEnded = true;
    }
    return line.size();
}

ServiceClient::ServiceClient(CookieStore& cookies, ChannelLimits limits)
    : impl_(std::make_unique<Impl>(cookies, limits)) {}

ServiceClient::~ServiceClient() = default;

void ServiceClient::setWaiter(ExchangeWaiter* waiter) {
    impl_->waiter = waiter;
}

void ServiceClient::setObserver(Observer observer) {
    impl_->observer = std::move(observer);
}

void ServiceClient::limitReply(std::size_t maxBytes) {
    impl_->replyLimit = maxBytes;
}

bool ServiceClient::open(std::string_view method, std::string_view url) {
    Impl& d = *impl_;
    // Nothing may go out to the previous URL: when this open fails, the following send fails
    // too and the reply is empty.
    d.prepared = false;
    d.url.reset();
    d.urlText.clear();
    d.replyLimit.reset();
    d.forgetExchange();
    const CurlLibrary* curl = d.library();
    if (curl == nullptr) {
        return false;
    }
    const std::string urlText(url);
    auto parts = splitUrl(*curl, urlText);
    if (!parts) {
        d.failure.kind = ExchangeFailure::Kind::InvalidUrl;
        return false;
    }
    d.url = std::move(parts);
    d.urlText = urlText;
    d.method = std::string(method);
    d.forgetExchange();
    d.prepared = d.ensureHandles();
    if (!d.prepared) {
        d.failure.kind = ExchangeFailure::Kind::InvalidUrl;
    }
    return d.prepared;
}

bool ServiceClient::send(std::string_view body) {
    Impl& d = *impl_;
    bool answered = false;
    if (d.prepared) {
        answered = exchange(body);
    } else {
        // Why the last open failed stays the reason; without any open there is no URL.
        ExchangeFailure why = d.failure;
        if (!why.failed()) {
            why.kind = ExchangeFailure::Kind::InvalidUrl;
        }
        d.forgetExchange();
        d.failure.kind = why.kind;
        d.failure.detail = why.detail;
    }
    d.answered = answered;
    if (d.observer) {
        d.observer(d.failure);
    }
    return answered;
}

bool ServiceClient::exchange(std::string_view body) {
    Impl& d = *impl_;
    d.forgetExchange();
    d.abortRequested.store(false);
    bool answered = false;
    auto run = [&d, &answered, body] { answered = d.runExchange(body); };
    if (d.waiter == nullptr) {
        run();
        return answered;
    }
    // Called on the waiting thread while the exchange may run on another: it only raises a
    // flag and wakes the transfer loop, both safe across threads.
    auto abort = [&d] {
        d.abortRequested.store(true);
        d.curl->multiWakeup(d.multi);
    };
    if (!d.waiter->awaitExchange(run, abort)) {
        return d.fail(ExchangeFailure::Kind::Aborted);
    }
    return answered;
}

void ServiceClient::startSend(std::string body, std::function<void()> finished) {
    Impl& d = *impl_;
    if (!d.prepared || d.waiter == nullptr) {
        send(body);
        finished();
        return;
    }
    d.forgetExchange();
    d.abortRequested.store(false);
    d.sending = true;
    auto text = std::make_shared<const std::string>(std::move(body));
    auto run = [&d, text] { d.sentAnswered = d.runExchange(*text); };
    auto abort = [&d] {
        d.abortRequested.store(true);
        d.curl->multiWakeup(d.multi);
    };
    // Shared by the report below and the refusal after it: whichever runs calls `finished`.
    auto done = std::make_shared<std::function<void()>>(std::move(finished));
    auto report = [this, done](bool ran) {
        Impl& i = *impl_;
        i.sending = false;
        if (!ran) {
            i.fail(ExchangeFailure::Kind::Aborted);
        }
        i.answered = ran && i.sentAnswered;
        if (i.observer) {
            i.observer(i.failure);
        }
        (*done)();
    };
    if (!d.waiter->startExchange(std::move(run), std::move(abort), report)) {
        // This waiter only waits: the exchange is made here, as send makes it.
        d.sending = false;
        send(*text);
        (*done)();
    }
}

bool ServiceClient::sending() const {
    return impl_->sending;
}

std::string ServiceClient::responseText() const {
    return impl_->response;
}

std::string ServiceClient::takeResponseText() {
    return std::exchange(impl_->response, std::string());
}

long ServiceClient::statusCode() const {
    return impl_->status;
}

bool ServiceClient::completed() const {
    return impl_->answered;
}

const ExchangeFailure& ServiceClient::failure() const {
    return impl_->failure;
}

const std::string& ServiceClient::host() const {
    return impl_->url ? impl_->url->host : impl_->emptyText;
}

const std::string& ServiceClient::target() const {
    return impl_->url ? impl_->url->target : impl_->emptyText;
}

}  // namespace vorpa
