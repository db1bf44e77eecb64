#pragma once

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

void releaseAllNumbers(AppState& state, MainWindow& window);  // 按钮_释放全部号码
void releaseNumber(AppState& state, MainWindow& window);      // 按钮_释放指定号码
void blacklistNumber(AppState& state, MainWindow& window);    // 按钮_加黑号码
void clearBlacklist(AppState& state, MainWindow& window);     // 按钮_释放黑名单

}  // namespace vorpa
