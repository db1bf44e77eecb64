// vorpa-sim under many, slow, oversized and concurrent connections, on loopback. Runs the
// real program as a child process and prints figures; every loop is bounded in count and time.
//
//   1. 64 connections trickling a header byte a second and 1,000 idle kept-alive connections
//      held open while a normal client logs in 1,000 times (a new connection each, then one
//      kept connection); login latency beside the same client on an unloaded server.
//   2. A 256-MiB body, chunked and with a declared length, and a client that ignores the
//      refusal: the answer, what was sent, and the server's peak resident memory growth.
//   3. 64 clients for SECONDS each way, a connection per request, then kept-alive: transfers
//      both ways between two accounts and balance reads. Failed requests, latency up to
//      p99.9, listen-queue overflows and drops (system-wide counters), money conserved.
//
//   Each way is also run against bare libmicrohttpd answering "1", the floor.
//
// Usage: sim_load_bench [SECONDS]   (default 10; the whole run takes about 4 x SECONDS + 15 s)

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/sim/BareServer.h"
#include "bench/sim/SimProcess.h"
#include "tests/support/RawConnection.h"

namespace {

using Clock = std::chrono::steady_clock;
using vorpa::bench::SimProcess;
using vorpa::testing::RawConnection;
using vorpa::testing::RawReply;

// The form body of `action` with ASCII fields, as the client writes it.
std::string form(const std::string& action,
                 std::initializer_list<std::pair<const char*, std::string>> fields) {
    // Values are joined without escaping, so callers pass none with '&' or '='. For example,
    // loginIn with uid vorpa and pwd vorpa123 gives "action=loginIn&uid=vorpa&pwd=vorpa123".
    std::string body = "action=" + action;
    for (const auto& [name, value] : fields) {
        body += std::string("&") + name + "=" + value;
    }
    return body;
}

// With the trickling ones, 1,064 sockets are open here at once, above the common soft limit of
// 1,024; raiseOpenFileLimit makes room for them.
constexpr int kIdleConnections = 1000;
constexpr int kTrickleConnections = 64;
constexpr int kClients = 64;
constexpr int kLogins = 1000;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Collects samples in milliseconds. Reading a percentile sorts them in place, so the order in
// which they were taken is lost.
struct Latency {
    std::vector<double> ms;

    double at(double fraction) {
        if (ms.empty()) {
            return 0;
        }
        std::sort(ms.begin(), ms.end());
        const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(ms.size()));
        // The clamp serves fraction 1.0: with 1000 samples, 0.99 reads index 990, while 1.0 would
        // give 1000 and is cut to 999, the maximum.
        return ms[std::min(ms.size() - 1, rank)];
    }
    std::string summary() {
        char text[160];
        std::snprintf(text, sizeof text, "n=%zu p50=%.3f p99=%.3f p99.9=%.3f max=%.3f ms",
                      ms.size(), at(0.5), at(0.99), at(0.999), at(1.0));
        return text;
    }
};

// Each connection holds a descriptor in this program and one in the server.
void raiseOpenFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t wanted = 8192;
    if (limit.rlim_cur < wanted) {
        // An unprivileged process cannot go above the hard limit, so the wish is cut to it.
        limit.rlim_cur = std::min(wanted, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    // Read again because the limit in force may be lower than wanted.
    getrlimit(RLIMIT_NOFILE, &limit);
    std::printf("open-file limit (soft): %llu\n", static_cast<unsigned long long>(limit.rlim_cur));
}

// Logs in on a connection of its own and returns what follows the first '|' in the reply, the
// token that later requests carry. Empty when there is no bar, which callers take as a failed
// login.
std::string login(int port, const std::string& uid, const std::string& password) {
    RawConnection connection(port);
    const RawReply answer = connection.post(form("loginIn", {{"uid", uid}, {"pwd", password}}));
    const auto bar = answer.body.find('|');
    return bar == std::string::npos ? std::string() : answer.body.substr(bar + 1);
}

// The balance in cents that getUserInfo shows, or -1.
long long balance(int port, const std::string& uid, const std::string& token) {
    RawConnection connection(port);
    const RawReply answer = connection.post(form("getUserInfo", {{"uid", uid}, {"token", token}}));
    const auto start = answer.body.find("<strong>");
    if (start == std::string::npos) {
        return -1;
    }
    // Skips the 8 characters of "<strong>"; atof stops at the first character that is not part of
    // the number. Rounding matters: 0.29 * 100 is slightly below 29 in binary, and a plain cast
    // would give 28 cents.
    return std::llround(std::atof(answer.body.c_str() + start + 8) * 100);
}

// Logs in kLogins times, one after another, and times each login. Without keptAlive every login
// makes a new connection; with it, one connection serves until it is found closed.
Latency timeLogins(int port, bool keptAlive) {
    Latency latency;
    std::unique_ptr<RawConnection> kept;
    const std::string body = form("loginIn", {{"uid", "vorpa"}, {"pwd", "vorpa123"}});
    for (int i = 0; i < kLogins; ++i) {
        // Taken before the connection is made, so a new connection's set-up counts as part of that
        // login.
        const auto start = Clock::now();
        if (!keptAlive || !kept || !kept->connected()) {
            kept = std::make_unique<RawConnection>(port);
        }
        const RawReply answer = kept->post(body, !keptAlive);
        // A failed login enters as 1e9 ms, so that it spoils the figures and does not vanish from
        // them. Ten failures in 1000 are enough to show at p99, which reads index 990.
        latency.ms.push_back(answer.status == 200 ? millisecondsSince(start) : 1e9);
    }
    return latency;
}

// ---- 1. slow and idle connections ----------------------------------------------------------

void slowAndIdle(const std::string& program) {
    std::printf("\n== 1. %d trickling + %d idle kept-alive connections ==\n", kTrickleConnections,
                kIdleConnections);
    SimProcess sim(program);
    if (!sim.running()) {
        std::printf("vorpa-sim did not start\n");
        return;
    }
    // The quiet figures come first, from the same server process, before any of the idle or
    // trickling connections exist.
    Latency freshQuiet = timeLogins(sim.port(), false);
    Latency keptQuiet = timeLogins(sim.port(), true);

    const std::string token = login(sim.port(), "vorpa", "vorpa123");
    std::vector<std::unique_ptr<RawConnection>> idle;
    int idleReady = 0;
    for (int i = 0; i < kIdleConnections; ++i) {
        idle.push_back(std::make_unique<RawConnection>(sim.port()));
        // Each idle connection completes one request, so the server holds it as kept alive and not
        // merely as accepted. The comparison adds 1 for a 200 and 0 otherwise.
        idleReady +=
            idle.back()->post(form("getUserInfo", {{"uid", "vorpa"}, {"token", token}})).status ==
            200;
    }
    std::vector<std::unique_ptr<RawConnection>> trickle;
    for (int i = 0; i < kTrickleConnections; ++i) {
        trickle.push_back(std::make_unique<RawConnection>(sim.port()));
        // The head breaks off inside a header value with no blank line after it, so the server has
        // to go on waiting for the rest.
        trickle.back()->send("POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    }
    // Written by this thread and read by the trickling one, hence atomic.
    std::atomic<bool> stop{false};
    // From here until the join, this thread alone uses the trickle connections; the main thread
    // must leave them be.
    std::thread trickler([&] {
        // A byte a second on each, for at most 20 s (well inside the request deadline).
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (!stop && Clock::now() < end) {
            for (auto& connection : trickle) {
                connection->send("x");
            }
            // The second is slept in ten slices, so a stop is noticed within about 100 ms.
            for (int i = 0; i < 10 && !stop; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    });
    std::printf("idle connections set up: %d of %d answered their first request\n", idleReady,
                kIdleConnections);
    // Same two measurements as before, now with all the other connections held open.
    Latency freshLoaded = timeLogins(sim.port(), false);
    Latency keptLoaded = timeLogins(sim.port(), true);
    stop = true;
    // The thread refers to locals of this function, so it has to end before they go out of scope.
    trickler.join();

    int idleStillServed = 0;
    // Asks again on the same sockets, without reconnecting, so the count shows which idle
    // connections the server kept through the load.
    for (auto& connection : idle) {
        idleStillServed +=
            connection->post(form("getUserInfo", {{"uid", "vorpa"}, {"token", token}})).status ==
            200;
    }
    std::printf("login, new connection each, unloaded: %s\n", freshQuiet.summary().c_str());
    std::printf("login, new connection each, loaded:   %s\n", freshLoaded.summary().c_str());
    std::printf("login, kept connection,     unloaded: %s\n", keptQuiet.summary().c_str());
    std::printf("login, kept connection,     loaded:   %s\n", keptLoaded.summary().c_str());
    // The lower bound of 0.001 ms keeps the division defined if the quiet figure is 0.
    std::printf("p99 loaded / unloaded: new connection %.2fx, kept connection %.2fx\n",
                freshLoaded.at(0.99) / std::max(freshQuiet.at(0.99), 1e-3),
                keptLoaded.at(0.99) / std::max(keptQuiet.at(0.99), 1e-3));
    std::printf("idle connections still served afterwards: %d of %d\n", idleStillServed,
                kIdleConnections);
    // Taken while the idle and trickle vectors are still in scope, since leaving the function
    // closes their connections.
    std::printf("server resident memory with them open: %ld KiB\n", sim.residentKiB());
}

// ---- 2. oversized bodies -------------------------------------------------------------------

struct Upload {
    int status = 0;
    std::size_t sent = 0;
    double ms = 0;
};

// Sends up to 256 MiB of body; `listen` stops at the first byte of an answer, as a client that
// reads while it uploads does; otherwise it sends until the server stops taking bytes.
Upload upload(int port, bool chunked, bool listen) {
    constexpr std::size_t kTotal = 256u * 1024 * 1024;
    constexpr std::size_t kPiece = 64 * 1024;
    RawConnection connection(port);
    Upload result;
    // The time runs from before the request head until the wait for the reply is over.
    const auto start = Clock::now();
    connection.send("POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                    (chunked ? std::string("Transfer-Encoding: chunked\r\n")
                             : "Content-Length: " + std::to_string(kTotal) + "\r\n") +
                    "\r\n");
    char size[16];
    // Chunk sizes are written in hexadecimal: 64 KiB gives "10000" and a line break. Each chunked
    // piece is thus 7 + 65536 + 2 = 65545 bytes.
    std::snprintf(size, sizeof size, "%zx\r\n", kPiece);
    const std::string piece =
        (chunked ? std::string(size) : "") + std::string(kPiece, 'x') + (chunked ? "\r\n" : "");
    while (result.sent < kTotal) {
        // POLLIN is asked for just when listening. poll reports errors and hang-ups unasked, so
        // the client that ignores the answer also stops once the connection breaks.
        pollfd entry{connection.fd(), static_cast<short>(POLLOUT | (listen ? POLLIN : 0)), 0};
        // Ends the upload when the socket takes nothing for 5 s, or when anything other than room
        // to write is reported.
        if (::poll(&entry, 1, 5000) <= 0 || (entry.revents & ~POLLOUT) != 0) {
            break;
        }
        // MSG_DONTWAIT keeps send from blocking on a large piece, so the poll above remains the
        // loop's one bounded wait. MSG_NOSIGNAL gives an error instead of SIGPIPE if the server
        // has closed.
        const ssize_t n =
            ::send(connection.fd(), piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) {
            break;
        }
        result.sent += static_cast<std::size_t>(n);
    }
    // Read after sending has stopped, whatever the reason, because the refusal may have arrived
    // while the client was still writing.
    result.status = connection.readReply(std::chrono::seconds(5)).status;
    result.ms = millisecondsSince(start);
    return result;
}

void oversizedBodies(const std::string& program) {
    std::printf("\n== 2. 256-MiB request bodies (cap 64 KiB) ==\n");
    SimProcess sim(program);
    if (!sim.running()) {
        std::printf("vorpa-sim did not start\n");
        return;
    }
    const struct {
        const char* name;
        bool chunked;
        bool listen;
    } cases[] = {
        {"chunked, client reads while sending", true, true},
        {"declared length, client reads while sending", false, true},
        {"chunked, client ignores the answer", true, false},
    };
    for (const auto& c : cases) {
        // Reset for each case, so that a peak left by the previous upload is not charged to this
        // one.
        sim.resetPeak();
        const long before = sim.residentKiB();
        const Upload result = upload(sim.port(), c.chunked, c.listen);
        // Peak during the upload less the resident size just before it, so memory the server
        // already held is not counted.
        const long growth = sim.peakResidentKiB() - before;
        std::printf("%-45s status %d after %.1f ms, %zu KiB sent, peak RSS growth %ld KiB\n",
                    c.name, result.status, result.ms, result.sent / 1024, growth);
    }
    // A fresh login after all the uploads shows whether the server still answers; login returns an
    // empty string if not.
    std::printf("server still serving: %s\n",
                login(sim.port(), "vorpa", "vorpa123").empty() ? "no" : "yes");
}

// ---- 3. concurrent clients -----------------------------------------------------------------

struct ListenCounters {
    long long overflows = 0;
    long long drops = 0;
};

// TcpExt ListenOverflows and ListenDrops of the whole machine.
ListenCounters listenCounters() {
    std::ifstream netstat("/proc/net/netstat");
    std::string names;
    std::string values;
    ListenCounters counters;
    // The file comes in pairs of lines, column names and then their values, both starting with the
    // same prefix. Both counters stay 0 if it cannot be read.
    while (std::getline(netstat, names) && std::getline(netstat, values)) {
        if (names.rfind("TcpExt:", 0) != 0) {
            continue;
        }
        std::istringstream n(names);
        std::istringstream v(values);
        std::string name;
        std::string value;
        // Walks both lines in step. The prefix is a word on each, so the columns stay aligned:
        // "TcpExt: ListenOverflows" over "TcpExt: 7" pairs the name with 7.
        while (n >> name && v >> value) {
            if (name == "ListenOverflows") {
                counters.overflows = std::atoll(value.c_str());
            } else if (name == "ListenDrops") {
                counters.drops = std::atoll(value.c_str());
            }
        }
    }
    return counters;
}

// What one client thread counted, and also the sum over all of them. The latency holds samples of
// requests answered with 200; the others are counted as failed.
struct ClientTally {
    Latency latency;
    long long requests = 0;
    long long failed = 0;
    long long toVorpa2 = 0;  // successful transfers of 0.01, by direction
    long long toVorpa = 0;
};

struct Tokens {
    std::string vorpa;
    std::string vorpa2;
};

// kClients clients for `seconds`: three transfers (alternating direction) to one balance read.
ClientTally runClients(int port, bool keptAlive, int seconds, const Tokens& tokens) {
    // Sized before the threads start and not resized while they run: each thread writes to its own
    // element, so no lock is needed.
    std::vector<ClientTally> tallies(kClients);
    std::vector<std::thread> clients;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (int c = 0; c < kClients; ++c) {
        // The client number is captured by value because the loop changes it. The rest is by
        // reference and outlives the threads, which are joined below.
        clients.emplace_back([&, c] {
            ClientTally& tally = tallies[static_cast<std::size_t>(c)];
            std::unique_ptr<RawConnection> connection;
            for (long long i = 0; Clock::now() < end && i < 10'000'000; ++i) {
                const bool read = i % 4 == 3;
                // Adding the client number makes neighbours run opposite ways. Client 0 sends
                // forward, back, forward, then reads; client 1 sends back, forward, back, then
                // reads. One client alone is lopsided, two to one, but an even number of clients
                // balances out.
                const bool forward = (i + c) % 2 == 0;
                const std::string body =
                    read ? form("getUserInfo", {{"uid", "vorpa"}, {"token", tokens.vorpa}})
                         : form("transfer", {{"uid", forward ? "vorpa" : "vorpa2"},
                                             {"token", forward ? tokens.vorpa : tokens.vorpa2},
                                             {"transfer_amount", "0.01"},
                                             {"transfer_uid", forward ? "vorpa2" : "vorpa"}});
                const auto start = Clock::now();
                if (!keptAlive || !connection || !connection->connected()) {
                    connection = std::make_unique<RawConnection>(port);
                }
                const RawReply answer = connection->post(body, !keptAlive);
                ++tally.requests;
                if (answer.status != 200) {
                    ++tally.failed;
                    // Dropped so that the next request starts on a new connection. The failed
                    // request leaves no latency sample.
                    connection.reset();
                    continue;
                }
                tally.latency.ms.push_back(millisecondsSince(start));
                // A status of 200 alone does not mean money moved; a body of "1" is what counts as
                // a completed transfer. The bare server answers "1" to everything, so its counts
                // carry no meaning.
                if (!read && answer.body == "1") {
                    ++(forward ? tally.toVorpa2 : tally.toVorpa);
                }
            }
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    ClientTally all;
    for (auto& tally : tallies) {
        all.requests += tally.requests;
        all.failed += tally.failed;
        all.toVorpa2 += tally.toVorpa2;
        all.toVorpa += tally.toVorpa;
        // The samples themselves are merged, because percentiles of single clients cannot be
        // combined into one for all.
        all.latency.ms.insert(all.latency.ms.end(), tally.latency.ms.begin(),
                              tally.latency.ms.end());
    }
    return all;
}

// Loads vorpa-sim and the bare server in turn with the same clients, first with a connection per
// request and then kept alive. Balances are read before and after both rounds, so the final check
// covers all transfers together.
void concurrentClients(const std::string& program, int seconds) {
    std::printf("\n== 3. %d concurrent clients, %d s each way ==\n", kClients, seconds);
    SimProcess sim(program);
    SimProcess bare(vorpa::bench::serveBare);
    if (!sim.running() || !bare.running()) {
        std::printf("a server did not start\n");
        return;
    }
    const Tokens tokens{login(sim.port(), "vorpa", "vorpa123"),
                        login(sim.port(), "vorpa2", "vorpa456")};
    const long long startVorpa = balance(sim.port(), "vorpa", tokens.vorpa);
    const long long startVorpa2 = balance(sim.port(), "vorpa2", tokens.vorpa2);
    // Net cents gained by vorpa over both rounds. Each transfer is 0.01, so a count of transfers
    // is also an amount in cents.
    long long inVorpa = 0;
    for (const bool keptAlive : {false, true}) {
        const char* const mode = keptAlive ? "kept-alive" : "connection per request";
        // The two readings enclose the vorpa-sim run alone, which keeps overflows caused by the
        // bare server's run out of the difference.
        const ListenCounters before = listenCounters();
        ClientTally all = runClients(sim.port(), keptAlive, seconds, tokens);
        const ListenCounters after = listenCounters();
        // Gets the same requests, tokens included, though it ignores them; this keeps the client's
        // own work equal on both sides.
        ClientTally floor = runClients(bare.port(), keptAlive, seconds, tokens);
        // With 300 transfers away from vorpa and 280 towards it, this adds -20: vorpa should end
        // 20 cents lower and vorpa2 20 cents higher.
        inVorpa += all.toVorpa - all.toVorpa2;
        std::printf("%s, vorpa-sim: %lld requests (%.0f/s), %lld failed; %s\n", mode, all.requests,
                    static_cast<double>(all.requests) / seconds, all.failed,
                    all.latency.summary().c_str());
        std::printf(
            "  transfers done: %lld vorpa->vorpa2, %lld vorpa2->vorpa; listen overflows "
            "+%lld, drops +%lld (whole machine)\n",
            all.toVorpa2, all.toVorpa, after.overflows - before.overflows,
            after.drops - before.drops);
        std::printf("%s, bare libmicrohttpd: %lld requests (%.0f/s), %lld failed; %s\n", mode,
                    floor.requests, static_cast<double>(floor.requests) / seconds, floor.failed,
                    floor.latency.summary().c_str());
        // The lower bounds prevent a division by zero when the bare server answered nothing.
        std::printf("  vorpa-sim / bare: throughput %.2fx, p99 %.2fx, p99.9 %.2fx\n",
                    static_cast<double>(all.requests) / std::max(1.0, double(floor.requests)),
                    all.latency.at(0.99) / std::max(1e-3, floor.latency.at(0.99)),
                    all.latency.at(0.999) / std::max(1e-3, floor.latency.at(0.999)));
    }
    const long long endVorpa = balance(sim.port(), "vorpa", tokens.vorpa);
    const long long endVorpa2 = balance(sim.port(), "vorpa2", tokens.vorpa2);
    // Checks each account against its own tally, not just the total, which would also match if a
    // transfer were lost on both sides.
    const bool conserved = endVorpa == startVorpa + inVorpa && endVorpa2 == startVorpa2 - inVorpa;
    std::printf(
        "balances in cents: vorpa %lld -> %lld (expected %lld), vorpa2 %lld -> %lld "
        "(expected %lld); total %lld -> %lld: money %s\n",
        startVorpa, endVorpa, startVorpa + inVorpa, startVorpa2, endVorpa2, startVorpa2 - inVorpa,
        startVorpa + startVorpa2, endVorpa + endVorpa2, conserved ? "conserved" : "NOT CONSERVED");
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is no number becomes 0 and is raised to 1. The rates divide by this value, so it
    // must not be 0.
    const int seconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 60) : 10;
    // Has to come before the servers start: child processes inherit the limit, and the server
    // needs a descriptor for each connection too.
    raiseOpenFileLimit();
    const std::string program = VORPA_SIM_PROGRAM;
    // The three parts run one after another, each with a server process of its own, so accounts
    // and memory use start afresh.
    slowAndIdle(program);
    oversizedBodies(program);
    concurrentClients(program, seconds);
    // The exit status does not depend on the figures; the outcome has to be read from the printed
    // lines.
    return 0;
}
