#pragma once

#include <string_view>

#include "app/core/MainWindow.h"
#include "app/state/AppState.h"
#include "util/RegexMatcher.h"

namespace vorpa {

// After an accepted login: fetch the projects, fill the chooser and the project table, select
// the default project from the settings file and show its ID.
void loadProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher);

// Everything loadProjectList does once the reply is in: `utf8Reply` is the service's reply as
// received. Kept apart so the loading can be measured and tested without a request.
void fillProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher,
                     std::string utf8Reply);

// 组合框1 item selected: put the ID of the project whose title is selected into 编辑框_项目ID.
void applySelectedProject(MainWindow& window);

// 按钮_设为默认项目: remember the chooser's position in the settings file.
void setDefaultProject(AppState& state, MainWindow& window);

}  // namespace vorpa
