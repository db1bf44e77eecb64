#pragma once

// What the simulator starts with: accounts, projects and the pool of mobile numbers. Either
// the built-in demo data or a JSON file given with --data. All texts are UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Money.h"

namespace vorpa::sim {

struct SimAccount {
    std::string id;
    std::string password;
    Cents balance = 0;
    std::string referrer;  // the account this one was registered through; empty for none
};

struct SimProject {
    int id = 0;
    Cents price = 0;
    std::string title;
    std::string note;
    std::string smsTemplate;  // "{code}" marks the code; empty for a generic text
    // A project switched off (not approved) is listed with "State":0, and renting a number for
    // it, or keeping one for it, answers project_state_error.
    bool enabled = true;
};

struct SimData {
    std::vector<SimAccount> accounts;
    std::vector<SimProject> projects;
    std::vector<std::string> numbers;  // 11-digit mobile numbers
};

// The fixed demo data that the README and the tests rely on.
SimData demoData();

struct SimDataResult {
    std::optional<SimData> data;
    std::string error;  // why `data` is empty
};

// Reads the --data JSON:
//   {"accounts": [{"id": "...", "password": "...", "balance": "100.00", "referrer": "..."}],
//    "projects": [{"id": 1001, "price": "0.50", "title": "...", "note": "...",
//                  "sms": "...{code}...", "enabled": true}],
//    "numbers":  ["13800000001", ...]}
// Amounts may be strings or JSON numbers with at most two decimals. A section that is left
// out keeps the demo data's section. The result has passed `validateSimData`.
SimDataResult parseSimData(std::string_view json);
SimDataResult loadSimData(const std::string& path);

// The empty text when the data is usable, else the first problem found: duplicate or
// malformed account ids (they must be GBK-representable and free of "|"), duplicate
// project ids, negative amounts, numbers that are not 11 digits.
std::string validateSimData(const SimData& data);

bool isMobileNumber(std::string_view text);

}  // namespace vorpa::sim
