#pragma once

#include <string>

#include "seam/MainWindow.h"
#include "state/AppState.h"
#include "util/RegexMatcher.h"

namespace vorpa {

// After an accepted login: fetch the projects, fill the chooser and the project table, select
// the default project from the settings file and show its ID.
void loadProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher);

// Everything loadProjectList does once the reply is in: `utf8Reply` is the service's reply as
// received. Kept apart so the loading can be measured and tested without a request.
void fillProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher,
                     std::string utf8Reply);

}  // namespace vorpa
