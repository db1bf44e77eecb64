#pragma once

// The one way the windows put text on the system clipboard for the user to paste elsewhere.

#include <QString>

namespace vorpa {

// Puts `text` on the clipboard and reads it back: false when there is no clipboard or it does
// not hold the text afterwards (the desktop refused it, another program took it over at once),
// so that no window says it copied what is not there.
bool putOnClipboard(const QString& text);

}  // namespace vorpa
