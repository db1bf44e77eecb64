#pragma once

// The save dialog of a window's CSV export: "NAME-yyyyMMdd.csv" in the home folder, asking
// before it replaces a file, the suffix added when the user leaves it out.

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>

namespace vorpa {

// Opens it over `parent` (not blocking), the name dated `day` (the window's today); `chosen`
// gets the path the user accepts.
void openCsvSaveDialog(QWidget* parent, const QString& namePrefix, const QDate& day,
                       std::function<void(const QString&)> chosen);

}  // namespace vorpa
