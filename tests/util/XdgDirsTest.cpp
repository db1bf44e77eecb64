// The XDG base folders: the variable when absolute, else the default below the home folder; the
// home folder from the password database when HOME is unset or not absolute.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "tests/support/CaseName.h"
#include "util/XdgDirs.h"

namespace vorpa {
namespace {

// Stands in for the process environment: a name missing from the map reads as unset (nullopt),
// while one mapped to "" reads as set but empty, so cases can tell the two apart.
EnvironmentLookup environmentOf(std::map<std::string, std::string> variables) {
    // The closure owns the moved map, so the lookup stays valid after this function has returned.
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        if (auto found = variables.find(std::string(name)); found != variables.end()) {
            return found->second;
        }
        return std::nullopt;
    };
}

struct XdgCase {
    const char* name;
    XdgBase base;
    std::map<std::string, std::string> variables;
    const char* expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages instead of the struct's raw bytes.
void PrintTo(const XdgCase& c, std::ostream* os) {
    *os << c.name;
}

class XdgAppFileTest : public ::testing::TestWithParam<XdgCase> {};

TEST_P(XdgAppFileTest, FindsTheFile) {
    EXPECT_EQ(xdgAppFile(GetParam().base, "f", environmentOf(GetParam().variables)),
              GetParam().expected);
}

// Expected paths are in normal form: "/s/" adds no second slash and "/d/x/.." becomes "/d". Cases
// that set a variable also set HOME, so a wrong fallback shows up as a path below /h.
INSTANTIATE_TEST_SUITE_P(
    Bases, XdgAppFileTest,
    ::testing::Values(
        XdgCase{"ConfigFromVariable",
                XdgBase::Config,
                {{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}},
                "/c/vorpa-sms/f"},
        XdgCase{"ConfigDefault", XdgBase::Config, {{"HOME", "/h"}}, "/h/.config/vorpa-sms/f"},
        XdgCase{"StateFromVariable",
                XdgBase::State,
                {{"XDG_STATE_HOME", "/s/"}, {"HOME", "/h"}},
                "/s/vorpa-sms/f"},
        XdgCase{"StateDefault", XdgBase::State, {{"HOME", "/h"}}, "/h/.local/state/vorpa-sms/f"},
        XdgCase{"DataFromVariable",
                XdgBase::Data,
                {{"XDG_DATA_HOME", "/d/x/.."}, {"HOME", "/h"}},
                "/d/vorpa-sms/f"},
        XdgCase{"DataDefault", XdgBase::Data, {{"HOME", "/h"}}, "/h/.local/share/vorpa-sms/f"},
        XdgCase{"EmptyVariableIgnored",
                XdgBase::Data,
                {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}},
                "/h/.local/share/vorpa-sms/f"},
        XdgCase{"RelativeVariableIgnored",
                XdgBase::State,
                {{"XDG_STATE_HOME", "rel/state"}, {"HOME", "/h"}},
                "/h/.local/state/vorpa-sms/f"}),
    vorpa::testing::NameField());

// Without a usable HOME the account's own home folder serves, for every base alike.
TEST(XdgHomeFolder, PasswordDatabaseWhenHomeIsUnsetOrRelative) {
    for (const auto& variables :
         {std::map<std::string, std::string>{}, std::map<std::string, std::string>{{"HOME", ""}},
          std::map<std::string, std::string>{{"HOME", "relative"}}}) {
        // The result depends on the account running the test, so no fixed path can be expected; it
        // is checked for shape, then used to build the expected file path.
        const std::string home = homeFolder(environmentOf(variables));
        // Stops the test here, because the checks below would mean nothing with an empty folder.
        ASSERT_FALSE(home.empty());
        EXPECT_TRUE(std::filesystem::path(home).is_absolute()) << home;
        // Normalized because the account's folder may be recorded with a trailing slash or dot
        // parts.
        EXPECT_EQ(xdgAppFile(XdgBase::Data, "history.db", environmentOf(variables)),
                  (std::filesystem::path(home) / ".local/share/vorpa-sms/history.db")
                      .lexically_normal()
                      .string());
    }
}

}  // namespace
}  // namespace vorpa
