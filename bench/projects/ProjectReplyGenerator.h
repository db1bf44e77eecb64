#pragma once

#include <string>

namespace vorpa::bench {

// A project-list reply in the service's form: a UTF-8 JSON array of `count` objects
// {"ID":...,"Money":...,"Title":"...",...} with Chinese titles, about 100 bytes each.
std::string makeProjectReply(int count);

}  // namespace vorpa::bench
