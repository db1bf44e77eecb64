#include "util/RegexMatcher.h"

namespace vorpa {

RegexMatcher::RegexMatcher() = default;
RegexMatcher::~RegexMatcher() = default;
bool RegexMatcher::compile(std::string_view, std::string_view, bool, bool, bool, bool) {
    return false;
}
std::string RegexMatcher::pattern() const {
    return {};
}
std::string RegexMatcher::replace(std::string_view) const {
    return {};
}
int RegexMatcher::matchCount() const {
    return 0;
}
std::string RegexMatcher::matchText(int) const {
    return {};
}
std::string RegexMatcher::subMatchText(int, int) const {
    return {};
}
int RegexMatcher::subMatchCount() const {
    return 0;
}

}  // namespace vorpa
