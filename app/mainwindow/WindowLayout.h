#pragma once

// The main window as it is laid out at start-up: the window's own properties and, for every
// control, its kind, container, geometry, text and colour. Qt-free, so the table reads like the
// layout it describes; QtMainWindow builds the widgets from it.

#include <array>
#include <optional>

#include "seam/ControlId.h"

namespace vorpa::layout {

enum class ControlKind {
    GroupBox,
    TextLabel,  // transparent background, black text
    Label,      // on button face, with its own text colour
    EditBox,
    PasswordBox,
    MultiLineEditBox,
    Button,
    CheckBox,
    ComboBox,
    ListView,
    StatusBar,
};

struct Rgb {
    int red;
    int green;
    int blue;
};

struct ControlLayout {
    ControlId id;
    ControlKind kind;
    // The group box the geometry is relative to; none for the client area.
    std::optional<ControlId> container;
    int left;
    int top;
    int width;
    int height;
    const char* text;  // UTF-8
    std::optional<Rgb> textColour;
};

inline constexpr char kCaption[] = "Vorpa自动接收短信1.0  By：Ledrin";

// The client area; the standard fixed frame around it makes the outer size below.
inline constexpr int kClientWidth = 482;
inline constexpr int kClientHeight = 358;
inline constexpr int kOuterWidth = 488;
inline constexpr int kOuterHeight = 385;

// The font of every control: the metrics the geometry was laid out for (a Song face at 12
// pixels: CJK characters 12 pixels wide, Latin ones 6, lines 12 high). A size in pixels, so the
// layout holds whatever the screen's DPI setting.
inline constexpr char kFontFamily[] = "AR PL UMing CN";
inline constexpr int kFontPixelSize = 12;

inline constexpr int kStatusBarHeight = 20;
// Right edge of status part 0, the fixed label.
inline constexpr int kStatusLabelWidth = 50;
inline constexpr char kStatusLabelText[] = "状态：";
// The same in GBK, written out so that showing the window converts nothing.
inline constexpr char kStatusLabelLocal[] = "\xD7\xB4\xCC\xAC\xA3\xBA";

// The project chooser's drop-down list never opens lower than this.
inline constexpr int kComboDropDownMinHeight = 160;

inline constexpr int kTableIdColumnWidth = 80;
inline constexpr int kTableTitleColumnWidth = 100;
inline constexpr char kTableIdHeader[] = "ID";
inline constexpr char kTableTitleHeader[] = "项目名称";

// Every control, containers before their contents, in ControlId order.
const std::array<ControlLayout, kControlCount>& controls();

const ControlLayout& control(ControlId id);

// The controls that take the keyboard focus, in the order Tab walks them (wrapping around).
const std::array<ControlId, 23>& tabCycle();

}  // namespace vorpa::layout
