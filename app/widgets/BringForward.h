#pragma once

// Showing a window the user asked for: from the tray, a shortcut, a notice or a second start.

#include <QWidget>

namespace vorpa {

// Shows `window` (restoring it when minimised), raises it and asks for the focus.
void bringForward(QWidget& window);

}  // namespace vorpa
