#pragma once

// The board window's words for a project's recent figures (board/ProjectFigures.h): beside a
// title in the chooser, in a waiting row's state, and the notice when a project that seldom
// gets its SMS is rented.

#include <QString>

#include "board/ProjectFigures.h"

namespace vorpa {

// "92% · 0:38"; "0%" without a code. Empty when the figures are not to be shown.
QString figuresText(const ProjectFigure& figure);
// "通常 0:38": the median wait. Empty when not shown or without a code.
QString usualWaitText(const ProjectFigure& figure);
// The chooser item's tooltip: what the figures count.
QString figuresToolTip(const ProjectFigure& figure);
// The notice when a marked project is rented; `title` as the chooser shows it.
QString lowRateNotice(const QString& title, const ProjectFigure& figure);

}  // namespace vorpa
