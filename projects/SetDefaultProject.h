#pragma once

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// 按钮_设为默认项目: remember the chooser's position in the settings file.
void setDefaultProject(AppState& state, MainWindow& window);

}  // namespace vorpa
