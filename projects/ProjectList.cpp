#include "projects/ProjectList.h"

#include <string>

#include "app/state/StatusMessage.h"
#include "projects/ApplySelectedProject.h"
#include "projects/DefaultProject.h"
#include "service/FormBody.h"

namespace vorpa {
namespace {

// One project object of the reply: group 1 is the ID, group 2 the title. The leading brace is
// an ordinary character and the dots stop at a line feed. The pattern is ASCII, so it reads
// the same in GBK.
constexpr std::string_view kProjectPattern = R"re({"ID":(.*?),"Money":.*?,"Title":"(.*?)",)re";

}  // namespace

std::string requestProjectList(AppState& state) {
    const auto body = FormBody("getAllProjectToBind").field("key", "");
    return state.request(ClientName::ProjectList, body.text(), ReplyKeeping::ToItself).text;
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
        matcher.readSubMatchText(match, 2, project.title);
    }
    return projects;
}

void loadProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher) {
    fillProjectList(state, window, matcher, requestProjectList(state));
}

void fillProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher,
                     std::string_view utf8Reply) {
    // The keywords are ASCII, so the reply is searched as it arrived.
    showResultMessageForUtf8(window, utf8Reply);

    window.clearComboItems();
    window.clearTable();
    const std::vector<Project> projects = readProjects(matcher, utf8Reply);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        // Chooser item i and table row i are the same project.
        const int position = static_cast<int>(i);
        window.insertComboItem(position, projects[i].title);
        const int row = window.insertTableRow(position);
        window.setTableCell(row, 0, projects[i].id);
        window.setTableCell(row, 1, projects[i].title);
    }

    // Setting the selection raises no item-selected event, hence the explicit apply.
    window.setComboSelection(readDefaultProjectIndex(state.settingsFilePath()));
    applySelectedProject(window);
}

}  // namespace vorpa
