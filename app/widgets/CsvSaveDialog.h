#pragma once

// The save dialog of a window's CSV export: "NAME-yyyyMMdd.csv" in the home folder, asking
// before it replaces a file, the suffix added when the user leaves it out.

#include <QString>
#include <QWidget>

#include <functional>

namespace vorpa {

// Opens it over `parent` (not blocking); `chosen` gets the path the user accepts.
void openCsvSaveDialog(QWidget* parent, const QString& namePrefix,
                       std::function<void(const QString&)> chosen);

}  // namespace vorpa
