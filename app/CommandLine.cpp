#include "CommandLine.h"

#include "support/GuardedHandler.h"
#include "MainWindow.h"
#include "runcontrol/RunControl.h"

#include <QFileInfo>

namespace orvale {

void open_command_line_file(MainWindow& form, const QStringList& arguments) {
    if (arguments.size() < 2) return;
    // Absolute: the file commands save to this name wherever the folder is.
    const QString path = QFileInfo(arguments.at(1)).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        form.setFileName(path);
        form.setWindowTitle(QStringLiteral("Orvale Simulator - ") + path);
        return;
    }
    const QString before = form.fileName();
    form.setFileName(path);
    // A file that cannot be read is shown in the error box; the name stays.
    if (!guarded([&] { form.runControl().openProgram(); })) form.setFileName(before);
}

} // namespace orvale
