/*
 * Describes the running process so that it can be told from others later, and judges whether a
 * recorded owner still runs. For an owner on this host ownerLive compares start times read from
 * /proc; for one elsewhere, whose processes can't be seen from here, it goes by the age of the
 * heartbeat.
 */
#include "history/OwnerIdentity.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace vorpa {

OwnerIdentity OwnerIdentity::ofThisProcess() {
    OwnerIdentity me;
    std::random_device random;
    constexpr std::string_view digits = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        me.instance += digits[random() % 16];
    }
    me.host = thisHostName();
    me.pid = ::getpid();
    me.started = processStartTicks(me.pid);
    return me;
}

std::string thisHostName() {
    std::array<char, 256> name{};
    // One byte less than the array holds: the last one stays zero, so that a name cut short still
    // ends.
    if (::gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

std::int64_t processStartTicks(std::int64_t pid) {
    if (pid <= 0) {
        return 0;
    }
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), {}};
    // "PID (COMMAND) STATE ...": the command may hold blanks and parentheses, so the fields are
    // counted after its last ')'. The state is field 3, the start time field 22.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X") {
        return 0;  // ended; only its exit status is left
    }
    // The state is already read, so the next field is number 4 and the nineteenth from here is
    // number 22.
    for (int n = 4; n <= 22 && fields >> field; ++n) {
        if (n == 22) {
            std::int64_t ticks = 0;
            const auto [end, error] =
                std::from_chars(field.data(), field.data() + field.size(), ticks);
            return error == std::errc() && end == field.data() + field.size() ? ticks : 0;
        }
    }
    return 0;
}

bool ownerLive(const OwnerRecord& owner, std::int64_t nowMs) {
    if (owner.host == thisHostName()) {
        // A process that is gone reads as 0, so without the last test a record whose own start
        // time is 0 would match it.
        return owner.pid > 0 && processStartTicks(owner.pid) == owner.started && owner.started != 0;
    }
    return nowMs - owner.heartbeatMs <= kOwnerLiveMs;
}

}  // namespace vorpa
