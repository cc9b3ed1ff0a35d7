#include "FileDialogs.h"

#include "WindowSettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace orvale {

bool FileDialog::choose(QWidget* parent) {
    QFileDialog dialog(parent);
    // The same dialog on every desktop, and one that tests can drive.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    const QStringList parts = filter_.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]).replace("*.*", "*");
    dialog.setNameFilters(filters);
    if (kind_ == Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile); // asks before replacing a file
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile); // a name that does not exist is accepted
    }
    // A name without a folder is shown in the folder the user chose last.
    const QString lastFolder = window_settings::lastFolder();
    if (QFileInfo(fileName).isRelative() && !lastFolder.isEmpty() && QDir(lastFolder).exists())
        dialog.setDirectory(lastFolder);
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().first();
    window_settings::setLastFolder(QFileInfo(fileName).absolutePath());
    return true;
}

} // namespace orvale
