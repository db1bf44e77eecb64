/*
 * Sets the clipboard text and judges success by reading it back, as setText() reports nothing.
 */
#include "app/widgets/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vorpa {

bool putOnClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->setText(text);
    return clipboard->text() == text;
}

}  // namespace vorpa
