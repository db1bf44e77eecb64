#pragma once
// The Qt main window; built in full by the window work.
