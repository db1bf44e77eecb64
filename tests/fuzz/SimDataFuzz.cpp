// The simulator's --data reader: any text is either refused with a reason or gives data that
// passes the checks, and data it gives, written back as JSON, reads back the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sim/Money.h"
#include "sim/SimData.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using nlohmann::json;
using vorpa::sim::SimData;

// The names here have to be the ones parseSimData() reads, for instance "sms" for smsTemplate; a
// field added to SimData needs a line here and in same(), or its loss goes unnoticed.
std::string written(const SimData& data) {
    json root = json::object();
    root["accounts"] = json::array();
    for (const auto& a : data.accounts) {
        root["accounts"].push_back({{"id", a.id},
                                    {"password", a.password},
                                    {"balance", vorpa::sim::formatAmount(a.balance)},
                                    {"referrer", a.referrer}});
    }
    root["projects"] = json::array();
    for (const auto& p : data.projects) {
        root["projects"].push_back({{"id", p.id},
                                    {"price", vorpa::sim::formatAmount(p.price)},
                                    {"title", p.title},
                                    {"note", p.note},
                                    {"sms", p.smsTemplate}});
    }
    root["numbers"] = data.numbers;
    // dump() throws on a string that is not valid UTF-8. Nothing here catches it, so such a string
    // would end the run at this point, before any comparison.
    return root.dump();
}

bool same(const SimData& a, const SimData& b) {
    // Equal sizes are settled first because the loops below index b by a's positions.
    if (a.accounts.size() != b.accounts.size() || a.projects.size() != b.projects.size() ||
        a.numbers != b.numbers) {
        return false;
    }
    // Entries are compared position by position, so the same accounts in another order count as
    // different.
    for (std::size_t i = 0; i < a.accounts.size(); ++i) {
        const auto& x = a.accounts[i];
        const auto& y = b.accounts[i];
        if (x.id != y.id || x.password != y.password || x.balance != y.balance ||
            x.referrer != y.referrer) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.projects.size(); ++i) {
        const auto& x = a.projects[i];
        const auto& y = b.projects[i];
        if (x.id != y.id || x.price != y.price || x.title != y.title || x.note != y.note ||
            x.smsTemplate != y.smsTemplate) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vorpa::sim::SimDataResult result = vorpa::sim::parseSimData(text);
    if (!result.data) {
        // Refusing a text is a normal outcome, but only with a reason given.
        FUZZ_CHECK(!result.error.empty());
        return 0;
    }
    // An empty answer from the validator means it found nothing to object to.
    FUZZ_CHECK(vorpa::sim::validateSimData(*result.data).empty());
    const std::string again = written(*result.data);
    const vorpa::sim::SimDataResult reread = vorpa::sim::parseSimData(again);
    // The test for missing data comes first, so same() is never handed an empty optional.
    if (!reread.data || !same(*result.data, *reread.data)) {
        vorpa::fuzz::dump("data", text);
        vorpa::fuzz::dump("written back", again);
        vorpa::fuzz::dump("error", reread.error);
        FUZZ_CHECK(!"data written back reads back the same");
    }
    return 0;
}
