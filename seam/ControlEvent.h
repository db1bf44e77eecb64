#pragma once

// The kinds of control event the window reports to the program.

namespace vorpa {

enum class ControlEvent {
    Clicked,       // a button's click
    ItemSelected,  // the user accepted an item of 组合框1
    Pressed,       // left mouse button down on 标签3
};

}  // namespace vorpa
