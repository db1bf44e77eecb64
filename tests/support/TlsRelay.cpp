/*
 * Accepts connections on a loopback address and sorts each by its first byte: a TLS handshake is
 * decrypted and passed to the backend, anything else is read and stored. The constructor builds
 * key, certificate and context, writes the certificate to a file and only then starts the
 * listener, whose handlers enter at serve. Handlers share the context, and change the counters and
 * the stored bytes under the mutex, so a test can read them while connections are open.
 */
#include "tests/support/TlsRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace vorpa::testing {
namespace {

// The first byte of a TLS record that carries a handshake.
constexpr unsigned char kHandshakeRecord = 0x16;

// Turns an OpenSSL free function into a deleter type, so a unique_ptr releases the object on each
// early return.
template <typename T, void (*Free)(T*)>
struct Freed {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freed<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freed<X509, X509_free>>;
using ContextPtr = std::unique_ptr<SSL_CTX, Freed<SSL_CTX, SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, Freed<SSL, SSL_free>>;

// A certificate for the IPv4 address `address` (also its subject alternative name), signed by
// its own key, valid for an hour.
CertPtr makeCertificate(EVP_PKEY* key, const std::string& address) {
    CertPtr cert(X509_new());
    if (!cert) {
        return nullptr;
    }
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Validity starts 60 s in the past, so a clock slightly behind still accepts the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(address.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    const std::string altNameText = "IP:" + address;
    X509_EXTENSION* altName =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, altNameText.c_str());
    // X509_add_ext stores a copy, so the extension is freed on both paths; freeing null does
    // nothing.
    if (altName == nullptr || X509_add_ext(cert.get(), altName, -1) != 1) {
        X509_EXTENSION_free(altName);
        return nullptr;
    }
    X509_EXTENSION_free(altName);
    if (X509_sign(cert.get(), key, EVP_sha256()) == 0) {
        return nullptr;
    }
    return cert;
}

// Writes the certificate to a new file in the temporary folder; its path, or empty.
std::string writeCertificate(X509* cert) {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                       "/vorpa-tls-relay-XXXXXX";
    // mkstemp replaces the X's in place, so `path` holds the real file name from here on.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        return {};
    }
    FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(path.c_str());
        return {};
    }
    const bool written = PEM_write_X509(file, cert) == 1;
    // fclose comes first in the condition so that it runs even after a failed write; it also
    // reports errors from flushing the buffer, and closes `fd`.
    if (std::fclose(file) != 0 || !written) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

// Gives a connected socket that the caller must close, or a negative value on failure.
int connectToLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One send may take only part of the bytes: if 10000 of 16384 go out, the loop goes on with the
// other 6384. MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end
// the test process.
bool sendAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

struct TlsRelay::Tls {
    KeyPtr key;
    CertPtr cert;
    ContextPtr context;
};

TlsRelay::TlsRelay(int backendPort, const std::string& address, int port)
    : tls_(std::make_unique<Tls>()),
      backendPort_(backendPort),
      address_(address),
      listener_(address, port) {
    tls_->key.reset(EVP_EC_gen("P-256"));
    if (tls_->key) {
        // Without a key the certificate stays null, which the check below turns into the
        // exception.
        tls_->cert = makeCertificate(tls_->key.get(), address_);
    }
    tls_->context.reset(SSL_CTX_new(TLS_server_method()));
    if (!tls_->cert || !tls_->context ||
        SSL_CTX_use_certificate(tls_->context.get(), tls_->cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(tls_->context.get(), tls_->key.get()) != 1) {
        throw std::runtime_error("TlsRelay: cannot make a certificate");
    }
    certificateFile_ = writeCertificate(tls_->cert.get());
    if (certificateFile_.empty()) {
        throw std::runtime_error("TlsRelay: cannot set up");
    }
    port_ = listener_.port();
    // Started last, since a handler may use the context as soon as a connection arrives.
    listener_.start([this](int fd, int) { serve(fd); });
}

TlsRelay::~TlsRelay() {
    // Handlers use the context and the mutex, so they must end before the members go.
    listener_.stop();
    ::unlink(certificateFile_.c_str());
}

std::string TlsRelay::baseUrl() const {
    return "https://" + address_ + ":" + std::to_string(port_);
}

int TlsRelay::tlsConnectionCount() const {
    std::lock_guard lock(mutex_);
    return tlsConnections_;
}

int TlsRelay::plainConnectionCount() const {
    std::lock_guard lock(mutex_);
    return plainConnections_;
}

std::string TlsRelay::plainBytes() const {
    std::lock_guard lock(mutex_);
    return plainBytes_;
}

// Owns `fd` and closes it on every path; relay and keepPlain leave it open. MSG_PEEK leaves the
// first byte in the socket, so the TLS handshake or the plain record still sees it. A connection
// that closes without sending a byte is counted as neither kind.
void TlsRelay::serve(int fd) {
    unsigned char first = 0;
    if (listener_.waitReadable(fd) && ::recv(fd, &first, 1, MSG_PEEK) == 1) {
        if (first == kHandshakeRecord) {
            relay(fd);
        } else {
            keepPlain(fd);
        }
    }
    ::close(fd);
}

void TlsRelay::keepPlain(int fd) {
    {
        std::lock_guard lock(mutex_);
        ++plainConnections_;
    }
    char buffer[4096];
    while (listener_.waitReadable(fd)) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return;
        }
        // Locked per chunk, not while waiting; chunks of simultaneous connections may therefore
        // interleave.
        std::lock_guard lock(mutex_);
        plainBytes_.append(buffer, static_cast<std::size_t>(got));
    }
}

void TlsRelay::relay(int fd) {
    {
        std::lock_guard lock(mutex_);
        // Counted before the handshake, so a client that rejects the certificate counts too.
        ++tlsConnections_;
    }
    const SslPtr ssl(SSL_new(tls_->context.get()));
    if (!ssl || SSL_set_fd(ssl.get(), fd) != 1 || SSL_accept(ssl.get()) != 1) {
        return;
    }
    // Connected only after the handshake succeeds, so a failed one never reaches the backend.
    const int backend = connectToLoopback(backendPort_);
    if (backend < 0) {
        return;
    }
    char buffer[16384];
    // The third descriptor ends the otherwise unlimited poll when the listener stops, even if both
    // peers are idle.
    pollfd fds[3] = {{fd, POLLIN, 0}, {backend, POLLIN, 0}, {listener_.stopFd(), POLLIN, 0}};
    bool open = true;
    while (open) {
        // Bytes TLS has already decrypted do not show on the socket.
        if (SSL_pending(ssl.get()) == 0) {
            if (::poll(fds, 3, -1) < 0 && errno != EINTR) {
                break;
            }
            if (fds[2].revents != 0) {
                break;
            }
        } else {
            fds[0].revents = POLLIN;
            // No poll ran in this round, so the backend's old result is cleared; acting on it
            // could block in recv.
            fds[1].revents = 0;
        }
        if (fds[0].revents != 0) {
            const int got = SSL_read(ssl.get(), buffer, sizeof buffer);
            // End of stream or an error on either side ends the whole relay, not just one
            // direction.
            open = got > 0 && sendAll(backend, buffer, static_cast<std::size_t>(got));
        }
        if (open && fds[1].revents != 0) {
            const ssize_t got = ::recv(backend, buffer, sizeof buffer, 0);
            open = got > 0 && SSL_write(ssl.get(), buffer, static_cast<int>(got)) == got;
        }
    }
    SSL_shutdown(ssl.get());
    ::close(backend);
}

}  // namespace vorpa::testing
