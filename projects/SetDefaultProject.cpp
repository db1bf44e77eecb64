#include "projects/SetDefaultProject.h"

#include "projects/DefaultProject.h"
#include "status/StatusMessage.h"
#include "util/Encoding.h"
#include "util/SettingsLocation.h"

namespace vorpa {

// Stores the chooser's position, whatever the project ID box holds, and says which position
// was stored. A write that failed is reported as such rather than as success.
void setDefaultProject(AppState& state, MainWindow& window) {
    const int selection = window.comboSelection();
    const bool folderReady =
        !state.makeSettingsFolderOnSave() || makeSettingsFolder(state.settingsFilePath());
    if (!folderReady || !writeDefaultProjectIndex(state.settingsFilePath(), selection)) {
        showStatus(window, "设置默认项目失败");
        return;
    }
    showStatus(window, "已设置\"" + std::to_string(selection) + "\"为默认");
}

}  // namespace vorpa
