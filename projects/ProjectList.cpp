#include "projects/ProjectList.h"

#include <string>
#include <utility>

#include "actions/AccountActions.h"
#include "projects/ApplySelectedProject.h"
#include "projects/DefaultProject.h"
#include "protocol/ProjectListReply.h"
#include "status/StatusMessage.h"

namespace vorpa {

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
