// The number board with 20 numbers waiting, against vorpa-sim in a child process (so that its
// work is not counted here): processor time while it waits, beside a bare loop that wakes at
// the same times and sends nothing; how many connections all its requests used; and the memory
// one row takes. Two ways of running the board are measured: the command line's (requests made
// on the calling thread, sleeping in between) and the desktop's without Qt (each request on a
// worker thread in turn with the window's, its reply back through an event loop). Prints
// figures and ratios; asserts nothing.
//
// Usage: board_bench [seconds]   (default 20; the product's 5-s pause, so 4 requests a second)

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "account/Login.h"
#include "actions/AccountActions.h"
#include "actions/NumberActions.h"
#include "bench/sim/SimProcess.h"
#include "board/BoardRunner.h"
#include "board/NumberBoard.h"
#include "board/ServiceBoardChannel.h"
#include "numbers/CodePolling.h"
#include "protocol/CodeReply.h"
#include "sim/SimServer.h"
#include "tests/support/LoopWaiter.h"

namespace {

using namespace vorpa;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kNumbers = 20;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The local ports of this process's established TCP connections to `port`.
std::set<int> readConnectionsTo(int port) {
    std::set<std::string> sockets;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with("socket:[")) {
            sockets.insert(target.substr(8, target.size() - 9));
        }
    }
    std::set<int> ports;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const int remotePort = std::stoi(remote.substr(remote.find(':') + 1), nullptr, 16);
        if (state == "01" && remotePort == port && sockets.count(inode) != 0) {
            ports.insert(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
        }
    }
    return ports;
}

struct Figures {
    double wall = 0;
    double cpu = 0;
    int requests = 0;
    std::set<int> connections;
    // Reading the connection table is the benchmark's own work: left out of `cpu`.
    double sampling = 0;

    void sampleConnections(int port) {
        const double before = threadCpuSeconds();
        const auto ports = readConnectionsTo(port);
        connections.insert(ports.begin(), ports.end());
        sampling += threadCpuSeconds() - before;
    }
};

void print(const char* name, const Figures& f, const Figures* floor) {
    std::printf("%-44s %6.1f s  cpu %7.1f ms  %6.3f %% of a core", name, f.wall, f.cpu * 1e3,
                100.0 * f.cpu / f.wall);
    if (f.requests > 0) {
        std::printf("  %4d requests  %5.1f us/request  %zu connection(s)", f.requests,
                    1e6 * f.cpu / f.requests, f.connections.size());
    }
    if (floor != nullptr && floor->cpu > 0) {
        std::printf("  x%.1f of the floor", f.cpu / floor->cpu);
    }
    std::printf("\n");
}

int requestsMade(const NumberBoard& board) {
    int sum = 0;
    for (const BoardRow& row : board.rows()) {
        sum += row.requests;
    }
    return sum;
}

AppSettings settingsFor(int port) {
    AppSettings settings;
    settings.endpoint = ServiceEndpoint("http://127.0.0.1:" + std::to_string(port));
    settings.pollWaitMs = kCodePollWaitMs;
    return settings;
}

// The floor: a loop that wakes as often as the board does (every pollWait/20) and does nothing.
Figures bareLoop(double seconds) {
    const auto step = std::chrono::milliseconds(kCodePollWaitMs / kBoardMaxRental);
    const double cpu0 = processCpuSeconds();
    const auto start = Clock::now();
    auto next = start;
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        next += step;
        std::this_thread::sleep_until(next);
    }
    return {std::chrono::duration<double>(Clock::now() - start).count(),
            processCpuSeconds() - cpu0,
            0,
            {}};
}

// The command line's way: requests on this thread, sleeping until the next is due.
Figures blockingBoard(int port, double seconds) {
    AppState state(settingsFor(port));
    login(state, "vorpa", "vorpa123");
    BlockingBoardChannel channel(state);
    SleepingBoardDriver driver(state.clock());
    NumberBoard board(state, channel, driver, {false, false, {}});
    board.rent({"1001", "", ""}, kNumbers);
    runBoard(
        board, channel, driver, [&] { return !board.renting(); }, [](long long) { return true; });

    Figures f;
    const double cpu0 = processCpuSeconds();
    const auto start = Clock::now();
    runBoard(
        board, channel, driver,
        [&] { return Clock::now() - start >= std::chrono::duration<double>(seconds); },
        [&](long long ms) {
            f.sampleConnections(port);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return true;
        });
    f.wall = std::chrono::duration<double>(Clock::now() - start).count();
    f.cpu = processCpuSeconds() - cpu0 - f.sampling;
    f.requests = requestsMade(board);
    board.close();
    board.releaseAll();
    runBoard(
        board, channel, driver, [&] { return board.idle(); }, [](long long) { return true; });
    return f;
}

// The desktop's way without Qt: the window's turns over a plain event loop.
Figures turnTakingBoard(int port, double seconds) {
    AppState state(settingsFor(port));
    login(state, "vorpa", "vorpa123");
    testing::TaskLoop loop;
    testing::LoopWaiter waiter(loop);
    state.setExchangeWaiter(&waiter);
    ServiceBoardChannel channel(state);
    std::unique_ptr<NumberBoard> board;
    testing::LoopBoardDriver driver(loop, state.clock(), [&board] { board->wake(); });
    board = std::make_unique<NumberBoard>(state, channel, driver, BoardSettings{false, true, {}});
    board->rent({"1001", "", ""}, kNumbers);
    loop.runUntil([&] { return !board->renting(); }, std::chrono::seconds(30));

    Figures f;
    const double cpu0 = processCpuSeconds();
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        loop.runFor(std::chrono::milliseconds(500));
        f.sampleConnections(port);
    }
    f.wall = std::chrono::duration<double>(Clock::now() - start).count();
    f.cpu = processCpuSeconds() - cpu0 - f.sampling;
    f.requests = requestsMade(*board);
    board->close();  // releases the numbers still waiting
    loop.runUntil([&] { return board->idle(); }, std::chrono::seconds(30));
    board.reset();
    waiter.turns().end();
    state.setExchangeWaiter(nullptr);
    return f;
}

// Memory of one row with its SMS in: rows made on a fake channel that answers every code
// request at once, the heap measured before and after.
class InstantChannel : public BoardChannel {
  public:
    void send(std::string, std::function<void(ServiceReply)> done) override {
        ServiceReply reply;
        reply.status = 200;
        reply.completed = true;
        reply.text =
            "【腾讯科技】验证码482913，用于微信注册，5分钟内有效。验证码提供给他人可能导致帐号被盗"
            "，"
            "请勿泄露，谨防被骗。";
        done(std::move(reply));
    }
};

// Every look at the clock finds a second passed: each row's request is due at once.
class HurryingClock : public vorpa::Clock {
  public:
    std::int64_t steadyMs() const override { return now_ += 1000; }
    std::int64_t wallMs() const override { return 1'700'000'000'000; }

  private:
    mutable std::int64_t now_ = 0;
};

// The rows are woken by hand.
class UnarmedDriver : public BoardDriver {
  public:
    void armTimer(std::optional<std::int64_t>) override {}
};

// Bytes in use on the heap, mapped blocks included.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void rowMemory() {
    const HurryingClock clock;
    AppState state(settingsFor(9), clock);
    state.acceptLogin({"vorpa", "T0KEN"});
    InstantChannel channel;
    UnarmedDriver driver;
    constexpr int kRows = 2000;
    const std::size_t before = heapInUse();
    {
        NumberBoard board(state, channel, driver, {false, false, {}});
        for (int i = 0; i < kRows; ++i) {
            board.track({"1001", "微信注册", "0.50"}, "138" + std::to_string(10'000'000 + i), 0);
        }
        const std::size_t after = heapInUse();
        int arrived = 0;
        for (const BoardRow& row : board.rows()) {
            arrived += row.state == RowState::Arrived ? 1 : 0;
        }
        std::printf("%-44s %d rows (%d with their SMS)  %.0f bytes/row (sizeof %zu)  goal < 2048\n",
                    "memory per row", kRows, arrived, static_cast<double>(after - before) / kRows,
                    sizeof(BoardRow));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    // The service in a child process, its SMS far away so that every number keeps waiting.
    vorpa::bench::SimProcess sim([](int port) {
        sim::SimOptions options;
        options.smsDelay = std::chrono::minutes(30);
        options.maxNumbers = kNumbers;
        sim::SimServer server(options);
        if (server.start("127.0.0.1", port) < 0) {
            std::_Exit(1);
        }
        while (true) {
            pause();
        }
    });
    if (!sim.running()) {
        std::fprintf(stderr, "board_bench: the simulator did not start\n");
        return 1;
    }
    std::printf("%d numbers waiting for %.0f s, a request every %lld ms at most\n", kNumbers,
                seconds, kCodePollWaitMs / kBoardMaxRental);
    const Figures floor = bareLoop(seconds);
    print("floor: bare loop, same wake-ups, no request", floor, nullptr);
    const Figures blocking = blockingBoard(sim.port(), seconds);
    print("board, command line (requests on its thread)", blocking, &floor);
    const Figures turns = turnTakingBoard(sim.port(), seconds);
    print("board, desktop turns (worker per request)", turns, &floor);
    rowMemory();
    return 0;
}
