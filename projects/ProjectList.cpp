#include "projects/ProjectList.h"

#include <string>
#include <utility>

#include "app/state/StatusMessage.h"
#include "projects/DefaultProject.h"
#include "service/FormBody.h"
#include "service/PostAction.h"

namespace vorpa {
namespace {

// One project object of the reply: group 1 is the ID, group 2 the title. The leading brace is
// an ordinary character and the dots stop at a line feed. Its literals are ASCII (no "?", no
// k or s) at both ends of lazy dots, so it reads the same in GBK and may run over the reply's
// bytes as they arrived: only the texts it captures need to be well-formed.
constexpr std::string_view kProjectPattern = R"re({"ID":(.*?),"Money":.*?,"Title":"(.*?)",)re";

}  // namespace

void loadProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher) {
    const auto body = FormBody("getAllProjectToBind").field("key", "");
    // The reply of a long list is large: it is handed over, not kept twice.
    std::string reply =
        postActionHandingOver(state.projectListClient(), state.endpoint(), body.text());
    fillProjectList(state, window, matcher, std::move(reply));
}

void fillProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher,
                     std::string utf8Reply) {
    // Both read the reply as it arrived, with the same outcome as over its GBK form: the
    // keywords are ASCII, and so are the pattern's literals (see kProjectPattern).
    showResultMessageForUtf8(window, utf8Reply);

    // Chooser item i and table row i are the same project; both are filled at once, which
    // empties them first.
    matcher.compileUtf8SubjectAsBytes(kProjectPattern, std::move(utf8Reply));
    const int count = matcher.matchCount();
    TextRows projects(2);
    projects.reserve(static_cast<std::size_t>(count), 0);
    std::string id;
    std::string title;
    for (int match = 1; match <= count; ++match) {
        matcher.readSubMatchText(match, 1, id);
        matcher.readSubMatchText(match, 2, title);
        projects.appendRow({id, title});
    }
    projects.shrinkToFit();  // the window keeps them as they are
    window.setProjectRows(std::move(projects));

    // Setting the selection raises no item-selected event, hence the explicit apply.
    window.setComboSelection(readDefaultProjectIndex(state.settingsFilePath()));
    applySelectedProject(window);
}

}  // namespace vorpa
