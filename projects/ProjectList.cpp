#include "projects/ProjectList.h"

#include <string>

#include "projects/DefaultProject.h"
#include "service/FormBody.h"
#include "service/PostAction.h"
#include "service/ResultKeywords.h"
#include "util/Encoding.h"

namespace vorpa {
namespace {

// One project object of the reply: group 1 is the ID, group 2 the title. The leading brace is
// an ordinary character and the dots stop at a line feed. The pattern is ASCII, so it reads
// the same in GBK.
constexpr std::string_view kProjectPattern = R"re({"ID":(.*?),"Money":.*?,"Title":"(.*?)",)re";

}  // namespace

void loadProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher) {
    const auto body = FormBody("getAllProjectToBind").field("key", "");
    const std::string reply = postAction(state.projectListClient(), state.endpoint(), body.text());
    fillProjectList(state, window, matcher, reply);
}

void fillProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher,
                     std::string_view utf8Reply) {
    const std::string reply = utf8ToLocal(utf8Reply);
    showResultMessage(window, reply);

    window.clearComboItems();
    window.clearTable();
    matcher.compile(kProjectPattern, reply);
    const int count = matcher.matchCount();
    for (int match = 1; match <= count; ++match) {
        const int position = match - 1;
        // Chooser item i and table row i are the same project.
        const std::string title = matcher.subMatchText(match, 2);
        window.insertComboItem(position, title);
        const int row = window.insertTableRow(position);
        window.setTableCell(row, 0, matcher.subMatchText(match, 1));
        window.setTableCell(row, 1, title);
    }

    // Setting the selection raises no item-selected event, hence the explicit apply.
    window.setComboSelection(readDefaultProjectIndex(state.settingsFilePath()));
    applySelectedProject(window);
}

}  // namespace vorpa
