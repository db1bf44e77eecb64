#include "util/Setting.h"

#include "util/Encoding.h"

namespace vorpa {

SettingNameInFile settingNameInFile(const SettingName& name) {
    // One converter handle, not the code-page tables of utf8ToLocal: the names are converted at
    // start-up, where filling the tables would cost milliseconds before the window is up.
    CodePageConverter toLocal(CodePageConverter::Direction::Utf8ToLocal);
    return {toLocal.convert(name.section), toLocal.convert(name.key)};
}

}  // namespace vorpa
