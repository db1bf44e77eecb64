#pragma once

// Work that the first screen does not need: it runs once the window has painted itself for the
// first time, so that start-up shows the window without waiting for it.

#include <QWidget>
#include <functional>

namespace vorpa {

// Runs `work` once, on this thread, right after the first paint of `window` has been handed to
// the screen. Nothing runs when the window is destroyed before it ever painted.
void afterFirstPaint(QWidget& window, std::function<void()> work);

}  // namespace vorpa
