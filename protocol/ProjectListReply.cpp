#include "protocol/ProjectListReply.h"

#include "service/FormBody.h"

namespace vorpa {

std::string projectListBody() {
    return FormBody("getAllProjectToBind").field("key", "").text();
}

std::vector<Project> readProjects(RegexMatcher& matcher, std::string_view utf8Reply) {
    // The pattern's literals are ASCII while its dots count characters, so it reads the reply
    // as it arrived with the same outcome as over its GBK form.
    matcher.compileUtf8Subject(kProjectPattern, utf8Reply);
    const int count = matcher.matchCount();
    std::vector<Project> projects(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int match = 1; match <= count; ++match) {
        Project& project = projects[static_cast<std::size_t>(match - 1)];
        matcher.readSubMatchText(match, 1, project.id);
        matcher.readSubMatchText(match, 3, project.title);
    }
    return projects;
}

}  // namespace vorpa
