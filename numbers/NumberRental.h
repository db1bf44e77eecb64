#pragma once

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// 按钮_获取号码: rent a number for the project in 编辑框_项目ID.
void getNumber(AppState& state, MainWindow& window);

// 按钮_取号码列表: the numbers being received, in 编辑框_短信内容.
void showReceivingList(AppState& state, MainWindow& window);

}  // namespace vorpa
