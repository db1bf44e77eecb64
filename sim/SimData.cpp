/*
 * Turns JSON text into checked SimData. loadSimData reads a file and hands its text to
 * parseSimData, which starts from the demo data, lets one reader per section replace its list, and
 * then runs validateSimData over the merged result. The readers check JSON types and amounts,
 * while validateSimData checks the values and also serves registerAccount. The first problem found
 * ends the work and comes back as text; a result carries either data or an error.
 */
#include "sim/SimData.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "util/Encoding.h"

namespace vorpa::sim {
namespace {

using nlohmann::json;

// Nine digits, the same limit ServiceState::project puts on a pid, so every valid project can be
// named in a request.
constexpr int kMaxProjectId = 999'999'999;
constexpr std::size_t kMaxAccountIdBytes = 64;

// The converted text is thrown away; only the converter's invalid flag matters. A NUL byte is
// refused separately.
bool representableInGbk(const std::string& utf8) {
    bool invalid = false;
    CodePageConverter converter(CodePageConverter::Direction::Utf8ToLocal);
    converter.convert(utf8, &invalid);
    return !invalid && utf8.find('\0') == std::string::npos;
}

bool hasControlBytes(std::string_view text) {
    for (const char c : text) {
        // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
        // negative there and count as control bytes.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// Takes an amount written as a string or as a number. Other JSON types, such as null or true, give
// nullopt, and the caller words the error.
std::optional<Cents> readAmount(const json& value) {
    if (value.is_string()) {
        return parseAmount(value.get<std::string>());
    }
    if (value.is_number_unsigned() || value.is_number_integer() || value.is_number_float()) {
        // The JSON text form ("0.5", "12", "3.25") goes through the same exact reader.
        return parseAmount(value.dump());
    }
    return std::nullopt;
}

// nullopt means failure, with `error` already filled in. An optional key that is absent is no
// failure and gives the empty text, so callers need not tell it from one given as "".
std::optional<std::string> readText(const json& object, const char* key, bool required,
                                    std::string& error, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required) {
            error = where + ": \"" + key + "\" is missing";
            return std::nullopt;
        }
        return std::string();
    }
    if (!it->is_string()) {
        error = where + ": \"" + key + "\" must be a string";
        return std::nullopt;
    }
    return it->get<std::string>();
}

bool readAccounts(const json& list, SimData& data, std::string& error) {
    // A section replaces the demo list and does not add to it, so "accounts": [] leaves no
    // accounts at all.
    data.accounts.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& item = list[i];
        const std::string where = "accounts[" + std::to_string(i) + "]";
        if (!item.is_object()) {
            error = where + " must be an object";
            return false;
        }
        SimAccount account;
        const auto id = readText(item, "id", true, error, where);
        // Each read runs only if the one before succeeded. The first error message is therefore
        // not overwritten, and testing the last result covers all three.
        const auto password = id ? readText(item, "password", true, error, where) : std::nullopt;
        const auto referrer =
            password ? readText(item, "referrer", false, error, where) : std::nullopt;
        if (!referrer) {
            return false;
        }
        // A missing balance means 0, but one that is present and unreadable is an error.
        const auto balance =
            item.contains("balance") ? readAmount(item["balance"]) : std::optional<Cents>(0);
        if (!balance) {
            error = where + ": \"balance\" must be an amount with at most two decimals";
            return false;
        }
        data.accounts.push_back({*id, *password, *balance, *referrer});
    }
    return true;
}

bool readProjects(const json& list, SimData& data, std::string& error) {
    data.projects.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& item = list[i];
        const std::string where = "projects[" + std::to_string(i) + "]";
        if (!item.is_object()) {
            error = where + " must be an object";
            return false;
        }
        const auto idIt = item.find("id");
        // Tested as long long before the cast to int below, so a large id is refused and not cut
        // down to a valid one. Values from 2^63 up turn negative in the conversion and fail the
        // lower bound. 5.0 is refused too, being a float in JSON terms.
        if (idIt == item.end() || !idIt->is_number_integer() || idIt->get<long long>() < 1 ||
            idIt->get<long long>() > kMaxProjectId) {
            error = where + ": \"id\" must be a whole number from 1 to 999999999";
            return false;
        }
        // Unlike an account's balance, the price has no default: a missing one gives the same
        // error as a malformed one.
        const auto price = item.contains("price") ? readAmount(item["price"]) : std::nullopt;
        if (!price) {
            error = where + ": \"price\" must be an amount with at most two decimals";
            return false;
        }
        const auto title = readText(item, "title", true, error, where);
        const auto note = title ? readText(item, "note", false, error, where) : std::nullopt;
        const auto sms = note ? readText(item, "sms", false, error, where) : std::nullopt;
        if (!sms) {
            return false;
        }
        const auto enabled = item.find("enabled");
        if (enabled != item.end() && !enabled->is_boolean()) {
            error = where + ": \"enabled\" must be true or false";
            return false;
        }
        // A project without "enabled" counts as switched on.
        data.projects.push_back({static_cast<int>(idIt->get<long long>()), *price, *title, *note,
                                 *sms, enabled == item.end() || enabled->get<bool>()});
    }
    return true;
}

bool readNumbers(const json& list, SimData& data, std::string& error) {
    // Only the JSON type is checked here; the form of each number and duplicates are left to
    // validateSimData.
    data.numbers.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string()) {
            error = "numbers[" + std::to_string(i) + "] must be a string";
            return false;
        }
        data.numbers.push_back(list[i].get<std::string>());
    }
    return true;
}

}  // namespace

bool isMobileNumber(std::string_view text) {
    // The length test comes first, so text[0] is not read from empty text.
    if (text.size() != 11 || text[0] != '1') {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Returns the empty text when everything holds, else a message for the first problem in the order
// accounts, projects, numbers. Duplicates show up when a set refuses an insert.
std::string validateSimData(const SimData& data) {
    std::set<std::string> ids;
    for (const SimAccount& account : data.accounts) {
        // The limit is in bytes: an id of three-byte Chinese characters can have 21 of them (63
        // bytes), not 64.
        if (account.id.empty() || account.id.size() > kMaxAccountIdBytes ||
            account.id.find('|') != std::string::npos || hasControlBytes(account.id) ||
            !representableInGbk(account.id)) {
            return "account id \"" + account.id +
                   "\" must be 1 to 64 bytes of GBK-representable text without \"|\"";
        }
        if (account.password.empty() || !representableInGbk(account.password)) {
            return "account \"" + account.id + "\" needs a non-empty GBK-representable password";
        }
        if (account.balance < 0) {
            return "account \"" + account.id + "\" has a negative balance";
        }
        if (!ids.insert(account.id).second) {
            return "account id \"" + account.id + "\" appears twice";
        }
    }
    std::set<int> projectIds;
    for (const SimProject& project : data.projects) {
        if (project.id < 1 || project.id > kMaxProjectId) {
            return "project id " + std::to_string(project.id) + " is out of range";
        }
        if (project.price < 0) {
            return "project " + std::to_string(project.id) + " has a negative price";
        }
        if (project.title.empty()) {
            return "project " + std::to_string(project.id) + " has no title";
        }
        // An empty template is allowed, as "sms" is optional; a template that is given needs the
        // place for the code.
        if (!project.smsTemplate.empty() &&
            project.smsTemplate.find("{code}") == std::string::npos) {
            return "project " + std::to_string(project.id) + ": \"sms\" must contain {code}";
        }
        if (!projectIds.insert(project.id).second) {
            return "project id " + std::to_string(project.id) + " appears twice";
        }
    }
    std::set<std::string> numbers;
    for (const std::string& number : data.numbers) {
        if (!isMobileNumber(number)) {
            return "\"" + number + "\" is not an 11-digit mobile number";
        }
        if (!numbers.insert(number).second) {
            return "number " + number + " appears twice";
        }
    }
    return {};
}

SimDataResult parseSimData(std::string_view text) {
    // With exceptions switched off, malformed text yields a discarded value, which the next test
    // catches together with valid JSON that is not an object.
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return {std::nullopt, "not a JSON object"};
    }
    // Sections missing from the text keep their demo lists, so a file may give only "numbers" and
    // still have accounts and projects.
    SimData data = demoData();
    std::string error;
    struct Section {
        const char* name;
        bool (*read)(const json&, SimData&, std::string&);
    };
    static const Section kSections[] = {
        {"accounts", readAccounts}, {"projects", readProjects}, {"numbers", readNumbers}};
    // Sections are read in table order, whatever their order in the text, which decides the error
    // reported when several are faulty. Unknown names in the root are ignored.
    for (const Section& section : kSections) {
        const auto it = root.find(section.name);
        if (it == root.end()) {
            continue;
        }
        if (!it->is_array()) {
            return {std::nullopt, std::string("\"") + section.name + "\" must be an array"};
        }
        if (!section.read(*it, data, error)) {
            return {std::nullopt, error};
        }
    }
    // Runs after all sections are merged, so demo lists that were kept are checked as well.
    error = validateSimData(data);
    if (!error.empty()) {
        return {std::nullopt, error};
    }
    return {std::move(data), {}};
}

SimDataResult loadSimData(const std::string& path) {
    // Binary mode hands the bytes to the parser without line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {std::nullopt, "cannot open " + path};
    }
    std::ostringstream content;
    content << in.rdbuf();
    // An empty file is no read error: its empty text fails in parseSimData as "not a JSON object".
    if (in.bad()) {
        return {std::nullopt, "cannot read " + path};
    }
    SimDataResult result = parseSimData(content.str());
    // Only the failed result gets the path in front, since parseSimData does not know where its
    // text came from.
    if (!result.data) {
        result.error = path + ": " + result.error;
    }
    return result;
}

}  // namespace vorpa::sim
