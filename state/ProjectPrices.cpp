#include "state/ProjectPrices.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "history/HistoryPrice.h"

namespace vorpa {
namespace {

std::optional<std::uint64_t> projectNumber(std::string_view id) {
    if (id.size() >= 2 && id.front() == '"' && id.back() == '"') {
        id = id.substr(1, id.size() - 2);
    }
    // Up to 18 digits, all of the ID; an unsigned read refuses a sign.
    if (id.size() > 18) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    const auto [stop, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    if (error != std::errc() || stop != id.data() + id.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

void ProjectPrices::add(std::string_view id, std::string_view price) {
    const auto number = projectNumber(id);
    const auto units = parsePrice(price);
    if (number && units) {
        collecting_.emplace_back(*number, *units);
    }
}

void ProjectPrices::finish() {
    // Of an ID listed twice the last wins, as the window's lookup by ID finds the last row:
    // reversed, then sorted stably, the last comes first and unique keeps it.
    std::reverse(collecting_.begin(), collecting_.end());
    std::stable_sort(collecting_.begin(), collecting_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    collecting_.erase(std::unique(collecting_.begin(), collecting_.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      collecting_.end());
    collecting_.shrink_to_fit();
    prices_ = std::move(collecting_);
    collecting_ = {};
}

void ProjectPrices::clear() {
    prices_ = {};
    collecting_ = {};
}

std::string ProjectPrices::priceOf(std::string_view projectId) const {
    const auto number = projectNumber(projectId);
    if (!number) {
        return {};
    }
    const auto found =
        std::lower_bound(prices_.begin(), prices_.end(), *number,
                         [](const auto& entry, std::uint64_t n) { return entry.first < n; });
    return found != prices_.end() && found->first == *number ? formatPrice(found->second)
                                                             : std::string();
}

}  // namespace vorpa
