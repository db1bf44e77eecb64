#pragma once

// The price of each project as the last project list gave it, by project ID: what a rental
// records as its price. Kept compact (a sorted array of numbers), since a list may hold a
// hundred thousand projects.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorpa {

class ProjectPrices {
  public:
    // Collects one project of a list: its ID and price as the reply writes them ("1001" or
    // "\"1001\"", "0.50" or "\"0.5\""). A project whose ID is not a whole number or whose price
    // is not an amount is left out.
    void add(std::string_view id, std::string_view price);
    // Makes the collected projects the current prices, replacing the previous list's.
    void finish();
    // Forgets every price (a list that could not be read).
    void clear();

    // The project's price as the history keeps it ("0.50"); empty when unknown.
    std::string priceOf(std::string_view projectId) const;
    std::size_t size() const { return prices_.size(); }

  private:
    std::vector<std::pair<std::uint64_t, std::int64_t>> prices_;
    std::vector<std::pair<std::uint64_t, std::int64_t>> collecting_;
};

}  // namespace vorpa
