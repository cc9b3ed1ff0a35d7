#include "CommandLine.h"

#include "support/GuardedHandler.h"
#include "MainWindow.h"
#include "ProgramDocument.h"

#include <QFileInfo>

namespace orvale {

void open_command_line_file(MainWindow& form, const QStringList& arguments) {
    if (arguments.size() < 2) return;
    // Absolute: the file commands save to this name wherever the folder is.
    const QString path = QFileInfo(arguments.at(1)).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        form.document().setFileName(path);
        form.document().showTitle();
        return;
    }
    // As a recent file or a dropped file is opened: it joins the recent
    // files. One that cannot be read is shown in the error box, and the name
    // stays.
    guarded([&] { form.openProgramNamed(path); });
}

} // namespace orvale
