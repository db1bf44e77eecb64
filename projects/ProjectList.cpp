#include "projects/ProjectList.h"

#include <string>
#include <utility>

#include "projects/ApplySelectedProject.h"
#include "projects/DefaultProject.h"
#include "service/FormBody.h"
#include "state/StatusMessage.h"

namespace vorpa {
namespace {

// One project object of the reply: group 1 is the ID, group 2 the price, group 3 the title. The
// leading brace is
// an ordinary character and the dots stop at a line feed. Its literals are ASCII (no "?", no
// k or s) at both ends of lazy dots, so it reads the same in GBK and may run over the reply's
// bytes as they arrived: only the texts it captures need to be well-formed.
constexpr std::string_view kProjectPattern = R"re({"ID":(.*?),"Money":(.*?),"Title":"(.*?)",)re";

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
        matcher.readSubMatchText(match, 3, project.title);
    }
    return projects;
}

void loadProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher) {
    fillProjectList(state, window, matcher, requestProjectList(state));
}

void fillProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher,
                     std::string utf8Reply) {
    // Both read the reply as it arrived, with the same outcome as over its GBK form: the
    // keywords are ASCII, and so are the pattern's literals (see kProjectPattern).
    showResultMessageForUtf8(window, utf8Reply);

    // Chooser item i and table row i are the same project; both are filled at once, which
    // empties them first. The matcher takes the reply over and reads its bytes.
    matcher.compileUtf8SubjectAsBytes(kProjectPattern, std::move(utf8Reply));
    const int count = matcher.matchCount();
    TextRows projects(2);
    projects.reserve(static_cast<std::size_t>(count), 0);
    std::string id;
    std::string price;
    std::string title;
    // The prices go to the history's rentals, by ID; the window shows none of them.
    ProjectPrices& prices = state.projectPrices();
    for (int match = 1; match <= count; ++match) {
        matcher.readSubMatchText(match, 1, id);
        matcher.readSubMatchText(match, 2, price);
        matcher.readSubMatchText(match, 3, title);
        prices.add(id, price);
        projects.appendRow({id, title});
    }
    prices.finish();
    projects.shrinkToFit();  // the window keeps them as they are
    window.setProjectRows(std::move(projects));

    // Setting the selection raises no item-selected event, hence the explicit apply.
    window.setComboSelection(readDefaultProjectIndex(state.settingsFilePath()));
    applySelectedProject(window);
}

}  // namespace vorpa
