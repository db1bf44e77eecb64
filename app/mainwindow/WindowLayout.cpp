/*
 * Holds the start-up geometry, text and colour of the window's controls as one compile-time table,
 * plus the order in which Tab walks the focusable ones. Callers get references into these
 * constants, so nothing is built or copied at run time. Looking up a control is a plain array
 * index, which works only because a compile-time check ties each row's position to its ControlId
 * value.
 */
#include "app/mainwindow/WindowLayout.h"

namespace vorpa::layout {
namespace {

using enum ControlId;
using K = ControlKind;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kSilver{192, 192, 192};

// Left and top count from the container's corner, so moving a group box carries its contents
// along: 按钮_登陆 at (168, 23) inside 分组框1 at (6, 8) lands at (174, 31) in the client area. The
// status bar starts at 358 - 20 = 338, three pixels below the end of 分组框2 (114 + 221 = 335).
constexpr std::array<ControlLayout, kControlCount> kControls = {{
    {分组框1, K::GroupBox, std::nullopt, 6, 8, 235, 104, "Vorpa帐号信息", std::nullopt},
    {分组框3, K::GroupBox, std::nullopt, 243, 8, 235, 104, "下线查询", std::nullopt},
    {分组框2, K::GroupBox, std::nullopt, 6, 114, 473, 221, "", std::nullopt},
    {透明标签1, K::TextLabel, 分组框1, 7, 24, 56, 24, "账号：", kBlack},
    {编辑框_用户名, K::EditBox, 分组框1, 42, 24, 116, 24, "", std::nullopt},
    {透明标签2, K::TextLabel, 分组框1, 7, 63, 56, 24, "密码：", kBlack},
    {编辑框_密码, K::PasswordBox, 分组框1, 42, 62, 116, 24, "", std::nullopt},
    {按钮_登陆, K::Button, 分组框1, 168, 23, 55, 32, "登陆", std::nullopt},
    {按钮_查询, K::Button, 分组框1, 168, 63, 55, 24, "查询", std::nullopt},
    // Straddles the group box's top edge; its upper 4 pixels are clipped away.
    {标签3, K::Label, 分组框1, 171, -4, 48, 24, "注册帐号", kBlue},
    {透明标签5, K::TextLabel, 分组框3, 7, 24, 56, 24, "对方账号:", kBlack},
    {编辑框_对方账号, K::EditBox, 分组框3, 65, 24, 95, 24, "", std::nullopt},
    {透明标签7, K::TextLabel, 分组框3, 7, 63, 56, 24, "转帐金额:", kBlack},
    {编辑框_转帐金额, K::EditBox, 分组框3, 65, 62, 95, 24, "", std::nullopt},
    {按钮_下线查询, K::Button, 分组框3, 168, 20, 57, 32, "下线查询", std::nullopt},
    {按钮_转帐, K::Button, 分组框3, 168, 62, 57, 32, "转帐", std::nullopt},
    {透明标签3, K::TextLabel, 分组框2, 8, 11, 64, 24, "项目名称：", kBlack},
    {组合框1, K::ComboBox, 分组框2, 66, 11, 142, 20, "", std::nullopt},
    {标签1, K::Label, 分组框2, 216, 11, 39, 24, "项目ID:", kBlack},
    {编辑框_项目ID, K::EditBox, 分组框2, 262, 11, 64, 24, "", std::nullopt},
    {按钮_设为默认项目, K::Button, 分组框2, 336, 11, 80, 24, "设为默认项目", std::nullopt},
    {透明标签4, K::TextLabel, 分组框2, 8, 45, 64, 24, "手机号码：", kBlack},
    {编辑框_手机号码, K::EditBox, 分组框2, 64, 45, 144, 24, "", std::nullopt},
    {按钮_获取号码, K::Button, 分组框2, 215, 45, 66, 25, "获取号码", std::nullopt},
    {选择框_接第二条, K::CheckBox, 分组框2, 287, 46, 69, 24, "接第二条", std::nullopt},
    {选择框_自动复制手机号, K::CheckBox, 分组框2, 363, 46, 104, 24, "自动复制手机号", std::nullopt},
    {按钮_加黑号码, K::Button, 分组框2, 8, 88, 56, 24, "加黑号码", std::nullopt},
    {按钮_释放指定号码, K::Button, 分组框2, 80, 88, 88, 24, "释放指定号码", std::nullopt},
    {按钮_释放全部号码, K::Button, 分组框2, 184, 88, 88, 24, "释放全部号码", std::nullopt},
    {按钮_释放黑名单, K::Button, 分组框2, 288, 88, 80, 24, "释放黑名单", std::nullopt},
    {按钮_取号码列表, K::Button, 分组框2, 385, 88, 80, 24, "取号码列表", std::nullopt},
    {透明标签6, K::TextLabel, 分组框2, 8, 128, 56, 16, "短信内容：", kBlack},
    {编辑框_短信内容, K::MultiLineEditBox, 分组框2, 64, 128, 306, 88, "", std::nullopt},
    {标签2, K::Label, 分组框2, 378, 134, 88, 24, "每隔5秒自动获取一次", kSilver},
    {按钮_获取短信, K::Button, 分组框2, 377, 157, 88, 48, "自动获取短信", std::nullopt},
    // The project lookup table: wholly outside the client area, so never seen.
    {超级列表框1, K::ListView, std::nullopt, 600, 224, 184, 128, "", std::nullopt},
    // Docked along the bottom of the client area.
    {状态条1, K::StatusBar, std::nullopt, 0, kClientHeight - kStatusBarHeight, kClientWidth,
     kStatusBarHeight, "", std::nullopt},
}};

// Catches a forgotten row as well as a misplaced one: unfilled array elements are zeroed, so their
// id reads as ControlId 0, which matches index 0 alone.
constexpr bool tableFollowsControlIdOrder() {
    for (int i = 0; i < kControlCount; ++i) {
        if (kControls[static_cast<std::size_t>(i)].id != static_cast<ControlId>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(tableFollowsControlIdOrder(), "control(id) indexes the table by ControlId");

// Independent of the table order above, and holds the edit boxes, buttons, check boxes, combo box
// and list, but no labels or group boxes. The size is repeated in tabCycle()'s return type, so
// both change together; an entry left out without lowering it would become ControlId 0, which is
// 分组框1.
constexpr std::array<ControlId, 23> kTabCycle = {
    超级列表框1,           编辑框_密码,     编辑框_用户名,     按钮_登陆,
    按钮_获取短信,         编辑框_短信内容, 按钮_释放黑名单,   按钮_释放全部号码,
    按钮_释放指定号码,     按钮_加黑号码,   按钮_获取号码,     编辑框_手机号码,
    编辑框_项目ID,         组合框1,         按钮_设为默认项目, 选择框_接第二条,
    选择框_自动复制手机号, 按钮_查询,       编辑框_转帐金额,   编辑框_对方账号,
    按钮_下线查询,         按钮_转帐,       按钮_取号码列表,
};

}  // namespace

const std::array<ControlLayout, kControlCount>& controls() {
    return kControls;
}

// The index is unchecked, so id must be a real enumerator below kControlCount. The reference stays
// valid for the whole run.
const ControlLayout& control(ControlId id) {
    return kControls[static_cast<std::size_t>(id)];
}

const std::array<ControlId, 23>& tabCycle() {
    return kTabCycle;
}

}  // namespace vorpa::layout
