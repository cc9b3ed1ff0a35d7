#include "dialogs/FileDialogs.h"

#include "support/WindowSettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <memory>

namespace orvale {

namespace {

// A Save dialog that asks before replacing the file the command will really
// write (the name with ".bas" added, for Save), not the name as typed.
class SaveDialog : public QFileDialog {
public:
    SaveDialog(QWidget* parent, FileDialog::WrittenFile written)
        : QFileDialog(parent), written_(std::move(written)) {
        setOption(QFileDialog::DontConfirmOverwrite);
    }

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        // A folder typed as the name is opened by the dialog, not chosen.
        if (!files.isEmpty() && !QFileInfo(files.first()).isDir()) {
            const QString target = written_ ? written_(files.first()) : files.first();
            if (QFileInfo::exists(target) &&
                QMessageBox::warning(
                    this, windowTitle(),
                    QStringLiteral("%1 already exists.\nDo you want to replace it?")
                        .arg(QFileInfo(target).fileName()),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                return; // the dialog stays open for another name
        }
        QFileDialog::accept();
    }

private:
    FileDialog::WrittenFile written_;
};

} // namespace

bool FileDialog::choose(QWidget* parent, const WrittenFile& written) {
    std::unique_ptr<QFileDialog> shown;
    if (kind_ == Save)
        shown = std::make_unique<SaveDialog>(parent, written);
    else
        shown = std::make_unique<QFileDialog>(parent);
    QFileDialog& dialog = *shown;
    // The same dialog on every desktop, and one that tests can drive.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    const QStringList parts = filter_.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]).replace("*.*", "*");
    dialog.setNameFilters(filters);
    if (kind_ == Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile); // SaveDialog asks before replacing a file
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
