#include "app/window/QtMainWindow.h"
