/*
 * Un-minimises or shows the window before raising it, because show() alone leaves it minimised.
 */
#include "app/widgets/BringForward.h"

namespace vorpa {

void bringForward(QWidget& window) {
    if (window.isMinimized()) {
        window.showNormal();
    } else {
        window.show();
    }
    window.raise();
    window.activateWindow();
}

}  // namespace vorpa
