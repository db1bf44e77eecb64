// The number half of the service: renting, the receiving list, SMS, release and blacklists.

#include <algorithm>
#include <iterator>

#include "sim/ServiceState.h"
#include "sim/SmsText.h"

namespace vorpa::sim {
namespace {

// Splits the comma-separated `mobiles` field; nothing when an entry is not a mobile number.
std::optional<std::set<std::string>> mobileList(const std::string& text) {
    // A set, so a number listed twice is handled once.
    std::set<std::string> numbers;
    std::size_t start = 0;
    // With <=, an empty text or a trailing comma still produces an empty entry, which has to pass
    // isMobileNumber like the others instead of being skipped.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string number = text.substr(start, end - start);
        if (!isMobileNumber(number)) {
            return std::nullopt;
        }
        numbers.insert(std::move(number));
        start = end + 1;
    }
    return numbers;
}

}  // namespace

// Both ends of the range can be drawn. When the upper bound is not above the lower one the delay
// is fixed and random_ is not advanced.
std::chrono::milliseconds ServiceState::drawSmsDelay() {
    if (smsDelayUpTo_ <= smsDelay_) {
        return smsDelay_;
    }
    std::uniform_int_distribution<long long> pick(smsDelay_.count(), smsDelayUpTo_.count());
    return std::chrono::milliseconds(pick(random_));
}

// The SMS text and its code are settled when the wait begins; afterwards only arrivesAt decides
// whether they may be handed out. Delay and code draw from the same random_, so swapping the two
// steps would change the sequence of results.
ServiceState::Rental ServiceState::newWait(const std::string& owner, const SimProject& item,
                                           Clock::time_point now) {
    const auto arrivesAt = now + drawSmsDelay();
    return {owner, item.id, item.price, arrivesAt, smsText(item, randomCode(random_))};
}

// Every refusal comes before the first change, so a refused call costs nothing and leaves the
// rentals as they were. call.project must be set, since it is used without a check.
ActionReply ServiceState::getMobilenum(Call& call) {
    const SimProject* item = call.project;
    // A number kept for this project (接第二条) is this user's number for it already: poll it
    // again, or release it, before renting another.
    const auto keptHere = std::find_if(rentals_.begin(), rentals_.end(), [&](const auto& entry) {
        // Only a kept rental blocks the request; an ordinary rental of the same project does not,
        // so a user can hold several numbers for one project.
        return entry.second.owner == call.user && entry.second.kept &&
               entry.second.projectId == item->id;
    });
    if (keptHere != rentals_.end()) {
        ActionReply reply = keywordReply(keyword::kMobileExists);
        reply.outcome = "mobile_exists (" + keptHere->first + " is kept for this project)";
        return reply;
    }
    if (heldCount(call.user) >= maxNumbers_) {
        return keywordReply(keyword::kMaxCount);
    }
    SimAccount& account = accounts_.at(call.user);
    // A balance equal to the price is enough and ends at zero.
    if (account.balance < item->price) {
        return keywordReply(keyword::kBalanceNotEnough);
    }
    std::vector<const std::string*> free;
    for (const std::string& number : pool_) {
        if (rentals_.count(number) == 0 && !isBlacklisted(call.user, item->id, number)) {
            free.push_back(&number);
        }
    }
    if (free.empty()) {
        ActionReply reply = keywordReply(keyword::kNoData);
        reply.outcome = "no_data (no free number)";
        return reply;
    }
    // The empty case has already returned; otherwise size() - 1 would wrap around to a huge upper
    // bound.
    std::uniform_int_distribution<std::size_t> pick(0, free.size() - 1);
    const std::string number = *free[pick(random_)];
    account.balance -= item->price;
    rentals_[number] = newWait(call.user, *item, call.now);
    // Counts down over new rentals made here; waits started by getVcodeAndHoldMobilenum do not use
    // it up. With the latest possible arrival time the number is listed as waiting and polls
    // answer "not received", but it can still be released.
    if (silentRentals_ > 0) {
        --silentRentals_;
        rentals_[number].arrivesAt = Clock::time_point::max();  // its SMS never comes
    }
    // A price of 1250 cents ends the reply as "|12.50".
    return keywordReply(number + "|" + std::to_string(item->id) + "|" + formatAmount(item->price));
}

ActionReply ServiceState::getRecvingInfo(Call& call) {
    const std::string pid = call.form.value("pid");
    if (pid.empty()) {
        return keywordReply(keyword::kParameterError);
    }
    // Stays null for pid "0", which lists the user's numbers across all projects.
    const SimProject* only = nullptr;
    if (pid != "0") {
        only = project(pid);
        if (only == nullptr) {
            return keywordReply(keyword::kNotFoundProject);
        }
    }
    ActionReply reply;
    int count = 0;
    for (const auto& [number, rental] : rentals_) {
        if (rental.owner != call.user || (only != nullptr && rental.projectId != only->id)) {
            continue;
        }
        const auto item = projects_.find(rental.projectId);
        // A rental whose project is no longer found is still listed, with an empty title, so the
        // line keeps its four fields.
        const std::string title = item == projects_.end() ? std::string() : item->second.title;
        if (count++ > 0) {
            reply.body += "\r\n";
        }
        reply.body += number + "|" + std::to_string(rental.projectId) + "|" + title + "|" +
                      (call.now < rental.arrivesAt ? "等待短信" : "短信已到达");
    }
    if (count == 0) {
        return keywordReply(keyword::kNoData);
    }
    reply.outcome = "numbers held: " + std::to_string(count);
    return reply;
}

ActionReply ServiceState::getVcodeAndReleaseMobile(Call& call) {
    const std::string mobile = call.form.value("mobile");
    if (!isMobileNumber(mobile)) {
        return keywordReply(keyword::kParameterError);
    }
    const Rental* rental = heldBy(mobile, call.user);
    if (rental == nullptr) {
        return keywordReply(keyword::kNotFoundMobile);
    }
    // An SMS due exactly now counts as arrived, the same boundary getRecvingInfo uses for its
    // status text.
    if (call.now < rental->arrivesAt) {
        return keywordReply(keyword::kNotReceive);
    }
    // The text is copied into the reply before release(), after which the rental pointer must not
    // be relied on.
    ActionReply reply;
    reply.charset = Charset::Utf8;
    reply.body = rental->sms;
    reply.outcome = "SMS delivered, " + mobile + " released";
    release(mobile, call.now);
    return reply;
}

// Delivers the waiting SMS and turns the same rental into a new wait for next_pid, without the
// number becoming free in between. The number of rentals held stays the same, so maxNumbers_ is
// not checked. As in getMobilenum, all refusals come before the charge, and a refused call leaves
// the SMS available for another poll.
ActionReply ServiceState::getVcodeAndHoldMobilenum(Call& call) {
    const std::string mobile = call.form.value("mobile");
    const std::string nextPid = call.form.value("next_pid");
    if (!isMobileNumber(mobile) || nextPid.empty()) {
        return keywordReply(keyword::kParameterError);
    }
    const SimProject* next = project(nextPid);
    if (next == nullptr) {
        return keywordReply(keyword::kNotFoundProject);
    }
    if (!next->enabled) {
        return keywordReply(keyword::kProjectStateError);
    }
    Rental* rental = heldBy(mobile, call.user);
    if (rental == nullptr) {
        return keywordReply(keyword::kNotFoundMobile);
    }
    if (call.now < rental->arrivesAt) {
        return keywordReply(keyword::kNotReceive);
    }
    // The number cannot be kept for a project under which this user has blacklisted it.
    if (isBlacklisted(call.user, next->id, mobile)) {
        return keywordReply(keyword::kMobileStateError);
    }
    SimAccount& account = accounts_.at(call.user);
    if (account.balance < next->price) {
        return keywordReply(keyword::kBalanceNotEnough);
    }
    // The old text has to be copied first, because the assignment below replaces the rental, its
    // SMS included.
    ActionReply reply;
    reply.charset = Charset::Utf8;
    reply.body = rental->sms;
    reply.outcome = "SMS delivered, " + mobile + " held for " + std::to_string(next->id);
    account.balance -= next->price;
    *rental = newWait(call.user, *next, call.now);
    // Set after the assignment, which would otherwise overwrite it. getMobilenum looks for this
    // mark to refuse a second number for the project.
    rental->kept = true;
    return reply;
}

ActionReply ServiceState::cancelSMSRecv(Call& call) {
    const std::string mobile = call.form.value("mobile");
    if (!isMobileNumber(mobile)) {
        return keywordReply(keyword::kParameterError);
    }
    // Only ownership matters here, not arrivesAt, so a number can be given up before or after its
    // SMS arrives.
    if (heldBy(mobile, call.user) == nullptr) {
        return keywordReply(keyword::kNotFoundMobile);
    }
    release(mobile, call.now);
    ActionReply reply = keywordReply("1");
    reply.outcome = "1 (" + mobile + " released)";
    return reply;
}

ActionReply ServiceState::cancelSMSRecvAll(Call& call) {
    // A separate list of numbers, so releasing them one by one does not disturb the loop.
    const std::vector<std::string> numbers = heldNumbers(call.user);
    if (numbers.empty()) {
        return keywordReply(keyword::kNoData);
    }
    for (const std::string& number : numbers) {
        release(number, call.now);
    }
    ActionReply reply = keywordReply("1");
    reply.outcome = "1 (" + std::to_string(numbers.size()) + " released)";
    return reply;
}

// Answers with how many numbers are new to the list. For "A,A,B" with B already listed, the set
// holds A and B and the reply is 1; numbers outside the pool are dropped without an error.
ActionReply ServiceState::addIgnoreList(Call& call) {
    const auto numbers = mobileList(call.form.value("mobiles"));
    if (!numbers) {
        return keywordReply(keyword::kParameterError);
    }
    const SimProject* item = call.project;
    // Only numbers of the pool count, which also keeps every blacklist bounded.
    std::vector<std::string> known;
    std::copy_if(numbers->begin(), numbers->end(), std::back_inserter(known),
                 [&](const std::string& number) { return poolIndex_.count(number) != 0; });
    int added = 0;
    // Indexing blacklists_ creates a missing entry, so the check avoids leaving an empty list
    // behind when no number is known.
    if (!known.empty()) {
        std::set<std::string>& list = blacklists_[{call.user, item->id}];
        for (const std::string& number : known) {
            added += list.insert(number).second ? 1 : 0;
            // Blacklisting a number the user holds also gives it back.
            if (heldBy(number, call.user) != nullptr) {
                // Happens even if the number was already listed, and whichever project it is
                // rented for.
                release(number, call.now);
            }
        }
    }
    return keywordReply(std::to_string(added));
}

ActionReply ServiceState::clearIgnoreList(Call& call) {
    const SimProject* item = call.project;
    const auto it = blacklists_.find({call.user, item->id});
    // The size is read before the erase, which invalidates the iterator. A user without a list for
    // this project gets "0", not an error.
    const std::size_t cleared = it == blacklists_.end() ? 0 : it->second.size();
    if (it != blacklists_.end()) {
        blacklists_.erase(it);
    }
    return keywordReply(std::to_string(cleared));
}

}  // namespace vorpa::sim
