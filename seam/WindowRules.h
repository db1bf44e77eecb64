#pragma once

// Bounds rules shared by every MainWindow implementation.

namespace vorpa::window_rules {

// The status bar's parts: the fixed label, then the part the operations write their messages to.
inline constexpr int kLabelPart = 0;
inline constexpr int kMessagePart = 1;
inline constexpr int kStatusParts = 2;

// The selection a requested position ends up as: above the last item the last item, below -1
// nothing (-1), and nothing with an empty list.
inline int boundComboSelection(int position, int itemCount) {
    if (itemCount <= 0 || position < -1) {
        return -1;
    }
    return position > itemCount - 1 ? itemCount - 1 : position;
}

// Whether `index` names an existing item of a list of `count` items.
inline bool isValidIndex(int index, int count) {
    return index >= 0 && index < count;
}

inline bool isValidStatusPart(int part) {
    return part >= 0 && part < kStatusParts;
}

}  // namespace vorpa::window_rules
