#pragma once

// vorpa-sim: a local, stateful substitute of the SMS service. It answers the thirteen
// actions of POST /do.aspx in the reply forms the client relies on, keeps accounts,
// balances, rentals, SMS arrival and blacklists, and serves the registration page.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimData.h"

namespace vorpa::sim {

struct SimOptions {
    std::chrono::milliseconds smsDelay{12000};  // rental -> code arrival (and hold -> second SMS)
    // Above smsDelay: each SMS's delay is drawn from smsDelay to this, per number.
    std::chrono::milliseconds smsDelayUpTo{0};
    int maxNumbers = 5;  // numbers one user may hold at once
    // The first this many numbers rented never receive an SMS (their requests answer
    // not_receive until they are given back): a number worth replacing, on demand.
    int silentRentals = 0;
    // Fixes what is drawn (numbers, codes, delays) so that runs repeat; tokens and cookies stay
    // unpredictable whatever it is.
    std::optional<std::uint64_t> seed;
    std::size_t maxBodyBytes = 64 * 1024;              // larger request bodies get HTTP 413
    std::size_t maxConnections = 2048;                 // a newcomer closes the one idle longest
    std::chrono::milliseconds idleTimeout{15000};      // a silent connection is closed
    std::chrono::milliseconds requestDeadline{30000};  // see HttpLimits
    std::function<void(const std::string&)> log;       // one line per request; empty = silent
};

class SimServer {
  public:
    explicit SimServer(SimOptions options = {});  // built-in demo data
    SimServer(SimOptions options, SimData data);  // data from --data JSON
    ~SimServer();                                 // stops
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds and starts serving; gives the chosen port (port 0 picks a free one), or -1 when
    // the address cannot be bound or the server already runs. Serving on return.
    int start(const std::string& bindAddress = "127.0.0.1", int port = 0);
    // Why the last start() gave -1, for example "port 18181 is already in use".
    std::string startError() const;
    void stop();
    int port() const;
    std::string baseUrl() const;  // "http://ADDR:PORT"

    // Read-only inspection, for tests and tools.
    std::optional<std::int64_t> balanceCents(const std::string& account) const;
    std::vector<std::string> heldNumbers(const std::string& account) const;
    // Changes whenever any account, balance, rental, blacklist or login token changes; holds
    // no password or token.
    std::string stateSnapshot() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorpa::sim
