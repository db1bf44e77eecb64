#pragma once

// The project list (getAllProjectToBind): the body and the reading of its reply.

#include <string>
#include <string_view>
#include <vector>

#include "util/RegexMatcher.h"

namespace vorpa {

// One project of the service's list, in GBK.
struct Project {
    std::string id;
    std::string title;
};

std::string projectListBody();

// One project object of the reply: group 1 is the ID, group 2 the price, group 3 the title. The
// leading brace is an ordinary character and the dots stop at a line feed. Its literals are
// ASCII (no "?", no k or s) at both ends of lazy dots, so it reads the same in GBK and may run
// over the reply's bytes as they arrived: only the texts it captures need to be well-formed.
inline constexpr std::string_view kProjectPattern =
    R"re({"ID":(.*?),"Money":(.*?),"Title":"(.*?)",)re";

// The projects of a project-list reply as received, in reply order: each object's ID (as
// written, quotes and all) and its title.
std::vector<Project> readProjects(RegexMatcher& matcher, std::string_view utf8Reply);

}  // namespace vorpa
