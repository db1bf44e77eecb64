#pragma once

#include "app/AppState.h"
#include "app/MainWindow.h"
#include "util/RegexMatcher.h"

namespace vorpa {

// After an accepted login: fetch the projects, fill the chooser and the project table, select
// the default project from the settings file and show its ID.
void loadProjectList(AppState& state, MainWindow& window, RegexMatcher& matcher);

// 组合框1 item selected: put the ID of the project whose title is selected into 编辑框_项目ID.
void applySelectedProject(MainWindow& window);

// 按钮_设为默认项目: remember the chooser's position in the settings file.
void setDefaultProject(AppState& state, MainWindow& window);

}  // namespace vorpa
