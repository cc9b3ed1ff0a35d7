#include "CommandLine.h"

#include "Application.h"
#include "Unit1.h"

#include <QFileInfo>

#include <exception>

namespace orvale {

void open_command_line_file(TMainForm& form, const QStringList& arguments) {
    if (arguments.size() < 2) return;
    // Absolute: the file commands save to this name wherever the folder is.
    const QString path = QFileInfo(arguments.at(1)).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        form.setFileName(path);
        form.setWindowTitle(QStringLiteral("Orvale Simulator - ") + path);
        return;
    }
    const QString before = form.fileName();
    try {
        form.setFileName(path);
        form.load_program_file();
        form.interpreter().RunState.store(rsReset);
    } catch (const std::exception& error) {
        form.setFileName(before);
        TApplication::ShowException(QString::fromLocal8Bit(error.what()));
    }
}

} // namespace orvale
