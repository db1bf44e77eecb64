// vorpa-sim: runs the service substitute until SIGINT or SIGTERM.

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "sim/CommandLine.h"
#include "sim/SimServer.h"

namespace {

using vorpa::sim::SimData;

std::string clockTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

void printAccounts(const SimData& data, bool withPasswords) {
    std::cout << (withPasswords ? "Demo accounts (user id / password / balance / referrer):\n"
                                : "Accounts (user id / balance / referrer):\n");
    for (const auto& account : data.accounts) {
        std::cout << "  " << account.id;
        if (withPasswords) {
            std::cout << " / " << account.password;
        }
        std::cout << " / " << vorpa::sim::formatAmount(account.balance) << " / "
                  << (account.referrer.empty() ? "-" : account.referrer) << "\n";
    }
    std::cout << "Projects:";
    for (const auto& project : data.projects) {
        std::cout << " " << project.id << " " << project.title << ";";
    }
    std::cout << "\nNumbers in the pool: " << data.numbers.size() << "\n";
}

// Each connection holds a descriptor; the usual soft limit of 1024 would cap connections
// below what the server allows, so the soft limit is raised as far as the hard one lets it.
void raiseOpenFileLimit(std::size_t connections) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return;
    }
    const rlim_t wanted = static_cast<rlim_t>(connections) + 256;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed =
        vorpa::sim::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::cerr << "vorpa-sim: " << parsed.error << "\n\n" << vorpa::sim::usageText();
        return 2;
    }
    const vorpa::sim::CommandLine& options = *parsed.options;
    if (options.help) {
        std::cout << vorpa::sim::usageText();
        return 0;
    }
    SimData data = vorpa::sim::demoData();
    if (!options.dataFile.empty()) {
        auto loaded = vorpa::sim::loadSimData(options.dataFile);
        if (!loaded.data) {
            std::cerr << "vorpa-sim: " << loaded.error << "\n";
            return 1;
        }
        data = std::move(*loaded.data);
    }

    // Block the stop signals in every thread (the server's threads inherit this mask), so
    // that only the sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    vorpa::sim::SimOptions simOptions;
    raiseOpenFileLimit(simOptions.maxConnections);
    simOptions.smsDelay = options.smsDelay;
    simOptions.smsDelayUpTo = options.smsDelayUpTo;
    simOptions.maxNumbers = options.maxNumbers;
    simOptions.silentRentals = options.silentRentals;
    simOptions.seed = options.seed;
    simOptions.log = [](const std::string& line) {
        std::cout << clockTime() << " " << line << std::endl;
    };
    vorpa::sim::SimServer server(simOptions, data);
    if (server.start(options.bindAddress, options.port) < 0) {
        std::cerr << "vorpa-sim: cannot listen on " << options.bindAddress << " port "
                  << options.port << ": " << server.startError() << "\n";
        return 1;
    }
    std::cout << "vorpa-sim serving " << server.baseUrl() << "\n";
    printAccounts(data, options.dataFile.empty());
    std::cout << "SMS arrive " << options.smsDelay.count() / 1000.0;
    if (options.smsDelayUpTo > options.smsDelay) {
        std::cout << " to " << options.smsDelayUpTo.count() / 1000.0;
    }
    std::cout << " s after renting; an account holds at most " << options.maxNumbers
              << " numbers. Stop with Ctrl+C." << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    std::cout << "vorpa-sim: stopping (" << (received == SIGINT ? "SIGINT" : "SIGTERM") << ")"
              << std::endl;
    server.stop();
    return 0;
}
