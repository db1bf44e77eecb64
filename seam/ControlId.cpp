/*
 * Maps each control to its layout name and back through one table of names and one list of every
 * id.
 */
#include "seam/ControlId.h"

namespace vorpa {
namespace {

// Entries follow the enumerators of ControlId one for one, since the id's number is the index
// here. A name left out would still compile, shift the names after it and leave the last one
// empty.
constexpr std::array<std::string_view, kControlCount> kNames = {
    "分组框1",
    "分组框3",
    "分组框2",
    "透明标签1",
    "编辑框_用户名",
    "透明标签2",
    "编辑框_密码",
    "按钮_登陆",
    "按钮_查询",
    "标签3",
    "透明标签5",
    "编辑框_对方账号",
    "透明标签7",
    "编辑框_转帐金额",
    "按钮_下线查询",
    "按钮_转帐",
    "透明标签3",
    "组合框1",
    "标签1",
    "编辑框_项目ID",
    "按钮_设为默认项目",
    "透明标签4",
    "编辑框_手机号码",
    "按钮_获取号码",
    "选择框_接第二条",
    "选择框_自动复制手机号",
    "按钮_加黑号码",
    "按钮_释放指定号码",
    "按钮_释放全部号码",
    "按钮_释放黑名单",
    "按钮_取号码列表",
    "透明标签6",
    "编辑框_短信内容",
    "标签2",
    "按钮_获取短信",
    "超级列表框1",
    "状态条1",
};

constexpr std::array<ControlId, kControlCount> makeAll() {
    std::array<ControlId, kControlCount> all{};
    for (int i = 0; i < kControlCount; ++i) {
        all[static_cast<std::size_t>(i)] = static_cast<ControlId>(i);
    }
    return all;
}

constexpr std::array<ControlId, kControlCount> kAll = makeAll();

}  // namespace

std::string_view controlName(ControlId id) {
    // No range check: `id` must be a declared enumerator.
    return kNames[static_cast<std::size_t>(id)];
}

std::optional<ControlId> controlByName(std::string_view name) {
    for (const ControlId id : kAll) {
        // Byte-for-byte comparison, so only the full UTF-8 name matches.
        if (controlName(id) == name) {
            return id;
        }
    }
    return std::nullopt;
}

const std::array<ControlId, kControlCount>& allControls() {
    return kAll;
}

}  // namespace vorpa
