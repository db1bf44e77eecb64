#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// 按钮_获取号码: rent a number for the project in 编辑框_项目ID.
void getNumber(AppState& state, MainWindow& window);
// The getMobilenum body: rent a number for `projectId`.
std::string numberRequestBody(const LoginState& login, std::string_view projectId);
// The number a getMobilenum reply rents: the text before its first "|" (empty when the reply
// begins with one). Nothing for a reply without "|": a result keyword, or a failed exchange.
std::optional<std::string> rentedNumberIn(std::string_view reply);

// Sends getMobilenum; returns the rented number (which becomes the current number) or, for a
// reply without "|", the whole reply. The history records the rental, or the refusal, under
// `projectTitle` (GBK; empty when the caller does not know it) and the project list's price.
std::string requestNumber(AppState& state, std::string_view projectId,
                          std::string_view projectTitle = {});

// 按钮_取号码列表: the numbers being received, in 编辑框_短信内容.
void showReceivingList(AppState& state, MainWindow& window);
std::string requestReceivingList(AppState& state, std::string_view projectId);

}  // namespace vorpa
