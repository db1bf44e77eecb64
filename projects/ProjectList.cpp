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

void loadProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher) {
    const auto body = FormBody("getAllProjectToBind").field("key", "");
    const ServiceReply reply =
        state.request(ClientName::ProjectList, body.text(), ReplyKeeping::ToItself);
    fillProjectList(state, window, matcher, reply.text);
}

void fillProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher,
                     std::string_view utf8Reply) {
    // Both read the reply as it arrived, with the same outcome as over its GBK form: the
    // keywords are ASCII, and the pattern's literals are ASCII while its dots count characters.
    showResultMessageForUtf8(window, utf8Reply);

    window.clearComboItems();
    window.clearTable();
    matcher.compileUtf8Subject(kProjectPattern, utf8Reply);
    const int count = matcher.matchCount();
    std::string id;
    std::string title;
    for (int match = 1; match <= count; ++match) {
        const int position = match - 1;
        // Chooser item i and table row i are the same project.
        matcher.readSubMatchText(match, 1, id);
        matcher.readSubMatchText(match, 2, title);
        window.insertComboItem(position, title);
        const int row = window.insertTableRow(position);
        window.setTableCell(row, 0, id);
        window.setTableCell(row, 1, title);
    }

    // Setting the selection raises no item-selected event, hence the explicit apply.
    window.setComboSelection(readDefaultProjectIndex(state.settingsFilePath()));
    applySelectedProject(window);
}

}  // namespace vorpa
