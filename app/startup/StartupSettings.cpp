/*
 * Fills the program's first AppSettings; a slash is added only where the folder lacks one, so
 * /opt/v and /opt/v/ both give /opt/v/pz.ini.
 */
#include "app/startup/StartupSettings.h"

#include <string>

namespace vorpa {

AppSettings startupSettings(std::string_view executableDir) {
    AppSettings settings;
    settings.endpoint = ServiceEndpoint::fromEnvironment();
    std::string path(executableDir);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    settings.settingsFilePath = path + "pz.ini";
    settings.pollWaitMs = kCodePollWaitMs;
    return settings;
}

}  // namespace vorpa
