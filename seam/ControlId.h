#pragma once

// The controls of the main window, named as in its layout. The name of each control is also
// the objectName of its widget.

#include <array>
#include <optional>
#include <string_view>

namespace vorpa {

enum class ControlId {
    分组框1,
    分组框3,
    分组框2,
    透明标签1,
    编辑框_用户名,
    透明标签2,
    编辑框_密码,
    按钮_登陆,
    按钮_查询,
    标签3,
    透明标签5,
    编辑框_对方账号,
    透明标签7,
    编辑框_转帐金额,
    按钮_下线查询,
    按钮_转帐,
    透明标签3,
    组合框1,
    标签1,
    编辑框_项目ID,
    按钮_设为默认项目,
    透明标签4,
    编辑框_手机号码,
    按钮_获取号码,
    选择框_接第二条,
    选择框_自动复制手机号,
    按钮_加黑号码,
    按钮_释放指定号码,
    按钮_释放全部号码,
    按钮_释放黑名单,
    按钮_取号码列表,
    透明标签6,
    编辑框_短信内容,
    标签2,
    按钮_获取短信,
    超级列表框1,
    状态条1,
};

inline constexpr int kControlCount = static_cast<int>(ControlId::状态条1) + 1;

// The control's name in UTF-8, e.g. "编辑框_项目ID".
std::string_view controlName(ControlId id);

// The control with the given UTF-8 name, if any.
std::optional<ControlId> controlByName(std::string_view name);

// Every control, in declaration order.
const std::array<ControlId, kControlCount>& allControls();

// The seven edit boxes.
inline constexpr std::array<ControlId, 7> kEditBoxes = {
    ControlId::编辑框_用户名,   ControlId::编辑框_密码,   ControlId::编辑框_对方账号,
    ControlId::编辑框_转帐金额, ControlId::编辑框_项目ID, ControlId::编辑框_手机号码,
    ControlId::编辑框_短信内容,
};

}  // namespace vorpa
