#include "cli/Interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

namespace vorpa::cli {
namespace {

// A signal handler can reach nothing but process-wide data; these are written only by the
// handler and by Interrupt's constructor and destructor.
std::atomic<int> caughtSignal{0};
int wakePipe[2] = {-1, -1};
struct sigaction previousInt {};
struct sigaction previousTerm {};

constexpr int kHandledSignals[] = {SIGINT, SIGTERM};

void onSignal(int number) {
    const int savedErrno = errno;
    caughtSignal.store(number);
    const char byte = 1;
    // A full pipe already wakes every reader; the result needs no look.
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

void drainPipe() {
    char buffer[64];
    while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

Interrupt::Interrupt() {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read (the password prompt) returns and looks at the flag.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

Interrupt::~Interrupt() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    for (int& fd : wakePipe) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    caughtSignal.store(0);
}

bool Interrupt::raised() const {
    return caughtSignal.load() != 0;
}

int Interrupt::signalNumber() const {
    return caughtSignal.load();
}

void Interrupt::clear() {
    caughtSignal.store(0);
    drainPipe();
}

int Interrupt::fd() const {
    return wakePipe[0];
}

bool Interrupt::pause(long long milliseconds) const {
    using Clock = std::chrono::steady_clock;
    const auto due = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!raised()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
        if (left <= 0) {
            return true;
        }
        pollfd watch{fd(), POLLIN, 0};
        // poll takes an int; a longer pause simply polls again.
        const int timeout = left > 60'000 ? 60'000 : static_cast<int>(left);
        if (poll(&watch, 1, timeout) < 0 && errno != EINTR) {
            return !raised();
        }
    }
    return false;
}

bool InterruptibleWaiter::awaitExchange(const std::function<void()>& exchange,
                                        const std::function<void()>& abort) {
    if (interrupt_.raised()) {
        return false;
    }
    const int done = eventfd(0, EFD_CLOEXEC);
    if (done < 0) {
        exchange();  // no way to watch both: at least the request is made
        return true;
    }
    std::thread worker([&exchange, done] {
        exchange();
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(done, &one, sizeof one);
    });
    bool aborted = false;
    while (true) {
        pollfd watch[2] = {{done, POLLIN, 0}, {interrupt_.fd(), POLLIN, 0}};
        const int ready = poll(watch, aborted ? 1 : 2, -1);
        if (ready < 0 && errno != EINTR) {
            break;  // cannot watch any more: wait for the exchange's own end below
        }
        if ((watch[0].revents & POLLIN) != 0) {
            break;
        }
        if (!aborted && interrupt_.raised()) {
            abort();
            aborted = true;
        }
    }
    worker.join();
    close(done);
    return true;
}

}  // namespace vorpa::cli
