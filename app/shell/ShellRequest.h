#pragma once

// What a second start of the client, the tray menu or a shortcut asks the running client for:
// a window to show. Each request is a method of the client's D-Bus interface.

namespace vorpa {

enum class ShellRequest {
    ShowMain,     // the main window, raised
    ShowHistory,  // the history window
    ShowBoard,    // the number board
    ShowStats,    // the statistics window
};

// The D-Bus method that carries `request` ("ShowMain", "ShowHistory", "ShowBoard", "ShowStats").
const char* shellMethodName(ShellRequest request);

}  // namespace vorpa
