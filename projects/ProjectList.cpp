#include "projects/ProjectList.h"

namespace vorpa {

void loadProjectList(AppState&, MainWindow&, RegexMatcher&) {}
void applySelectedProject(MainWindow&) {}
void setDefaultProject(AppState&, MainWindow&) {}

}  // namespace vorpa
