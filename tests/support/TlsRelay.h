#pragma once

// An https front for a RawScriptedServer, for wire tests of https endpoints: it listens on a
// loopback port of its own with a certificate for its address made when it starts (a client
// trusts it through certificateFile()), ends TLS and relays the plain bytes both ways to the
// server behind it, which records and answers them as ever. A connection that does not open
// with a TLS handshake is never relayed: its bytes are kept as plainBytes(), so that a test can
// see whether anything went to the https port in clear. Stops when destroyed.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackListener.h"

namespace vorpa::testing {

class TlsRelay {
  public:
    // Relays to 127.0.0.1:`backendPort`. Listens on `address` (inside 127.0.0.0/8, which the
    // certificate names) and `port` (0: a free one; a default port such as 443 needs a
    // privileged process). Throws std::runtime_error when it cannot listen there.
    explicit TlsRelay(int backendPort, const std::string& address = "127.0.0.1", int port = 0);
    ~TlsRelay();
    TlsRelay(const TlsRelay&) = delete;
    TlsRelay& operator=(const TlsRelay&) = delete;

    int port() const { return port_; }
    // "https://ADDRESS:PORT"
    std::string baseUrl() const;
    // A PEM file holding the certificate the relay shows (removed when the relay stops).
    const std::string& certificateFile() const { return certificateFile_; }

    int tlsConnectionCount() const;
    int plainConnectionCount() const;
    // Everything that came in clear, over all plain connections.
    std::string plainBytes() const;

  private:
    struct Tls;

    void serve(int fd);
    void relay(int fd);
    void keepPlain(int fd);

    std::unique_ptr<Tls> tls_;
    int backendPort_ = 0;
    std::string address_;
    int port_ = 0;
    std::string certificateFile_;

    mutable std::mutex mutex_;
    int tlsConnections_ = 0;
    int plainConnections_ = 0;
    std::string plainBytes_;
    // Last: it stops (joining every handler) before the rest goes.
    LoopbackListener listener_;
};

}  // namespace vorpa::testing
