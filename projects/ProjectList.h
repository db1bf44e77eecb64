#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "seam/MainWindow.h"
#include "state/AppState.h"
#include "util/RegexMatcher.h"

namespace vorpa {

// One project of the service's list, in GBK.
struct Project {
    std::string id;
    std::string title;
};

// Sends getAllProjectToBind on projectListClient; returns the reply as received (UTF-8).
std::string requestProjectList(AppState& state);

// The projects of a project-list reply as received, in reply order: each object's ID (as
// written, quotes and all) and its title.
std::vector<Project> readProjects(RegexMatcher& matcher, std::string_view utf8Reply);

// After an accepted login: fetch the projects, fill the chooser and the project table, select
// the default project from the settings file and show its ID.
void loadProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher);

// Everything loadProjectList does once the reply is in: `utf8Reply` is the service's reply as
// received. Kept apart so the loading can be measured and tested without a request.
void fillProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher,
                     std::string utf8Reply);

}  // namespace vorpa
