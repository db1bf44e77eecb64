// vorpa-cli active: the numbers of this login that the history knows as still held, and the
// program that polls each (wait --all --resume takes over those that none polls).

#include "cli/Commands.h"
#include "cli/HistoryCommand.h"
#include "protocol/CodeReply.h"
#include "util/Encoding.h"

namespace vorpa::cli {
namespace {

// "-" for none; "pid 1234" for a program on this host, "pid 1234 on HOST" for another's;
// "(ended)" after one that runs no more.
std::string ownerText(const HeldNumber& held) {
    if (held.owner.empty() || (!held.ownerLive && held.ownerPid == 0)) {
        return "-";
    }
    std::string text = "pid " + std::to_string(held.ownerPid);
    if (held.ownerHost != thisHostName()) {
        text += " on " + held.ownerHost;
    }
    if (!held.ownerLive) {
        text += " (ended)";
    }
    return text;
}

std::string projectText(const HeldNumber& held) {
    if (held.projectTitle.empty()) {
        return held.projectId;
    }
    return held.projectId + " " + held.projectTitle;
}

}  // namespace

std::string heldAccount(const CommandContext& c) {
    return localToUtf8(c.session.login.userId);
}

std::string heldService(const CommandContext& c) {
    return c.state.endpoint().baseUrl();
}

int listActive(CommandContext& c) {
    if (c.held == nullptr) {
        c.out.status(Message::HistoryOffNoHeld);
        return kExitRefused;
    }
    const std::vector<HeldNumber> numbers = c.held->held(heldAccount(c), heldService(c));
    nlohmann::json list = nlohmann::json::array();
    for (const HeldNumber& held : numbers) {
        const std::string owner = ownerText(held);
        c.out.row({held.number, projectText(held), localTime(held.rentedAtMs), owner});
        nlohmann::json ownerJson = nullptr;
        if (owner != "-") {
            ownerJson = {
                {"pid", held.ownerPid}, {"host", held.ownerHost}, {"live", held.ownerLive}};
        }
        list.push_back({{"number", held.number},
                        {"project_id", held.projectId},
                        {"project", held.projectTitle},
                        {"rented", isoTime(held.rentedAtMs)},
                        {"requests", held.requests},
                        {"tries_left", std::max(0, kCodePollMaxRequests - held.requests)},
                        {"owner", ownerJson}});
    }
    c.out.field("numbers", list);
    if (numbers.empty()) {
        c.out.status(Message::NoHeldNumbers);
    }
    return kExitOk;
}

}  // namespace vorpa::cli
