#pragma once

#include "seam/MainWindow.h"

namespace vorpa {

// 组合框1 item selected: put the ID of the project whose title is selected into 编辑框_项目ID.
void applySelectedProject(MainWindow& window);

}  // namespace vorpa
