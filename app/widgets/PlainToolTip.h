#pragma once

// Tooltips are shown by QToolTip, which takes any text that looks like HTML (Qt::mightBeRichText)
// as rich text: an SMS or a project title that starts with "<table>" or "<img src=…>" would be
// laid out, coloured and made to load images. Text that came from the service or an SMS reaches a
// tooltip only through here.

#include <QString>

namespace vorpa {

// `text` as a tooltip that shows exactly these characters: escaped inside a paragraph that keeps
// blanks and line breaks (a CR LF or a lone CR is one break). Empty for an empty text, so that no
// tooltip shows.
QString plainToolTip(const QString& text);

}  // namespace vorpa
