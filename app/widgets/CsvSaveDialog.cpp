/*
 * Builds a save dialog that passes the accepted path to a callback.
 */
#include "app/widgets/CsvSaveDialog.h"

#include <QDir>
#include <QFileDialog>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace vorpa {

void openCsvSaveDialog(QWidget* parent, const QString& namePrefix, const QDate& day,
                       std::function<void(const QString&)> chosen) {
    auto* dialog = new QFileDialog(
        parent, u"导出 CSV"_s,
        QDir::home().filePath(namePrefix + u'-' + day.toString(QStringLiteral("yyyyMMdd")) +
                              QStringLiteral(".csv")),
        u"CSV 文件 (*.csv)"_s);
    dialog->setObjectName(QStringLiteral("对话框_导出"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    // open() returns at once, so the dialog outlives this call and frees itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The parent is the connection's context, so it must not be null; cancelling never runs the
    // callback.
    QObject::connect(dialog, &QFileDialog::fileSelected, parent, std::move(chosen));
    dialog->open();
}

}  // namespace vorpa
