// The main window's ways to open a program besides File open: the recent
// files, the example programs, and a file dropped on the window.
#include "console/ConsoleView.h"
#include "support/GuardedHandler.h"
#include "MainWindow.h"
#include "ProgramDocument.h"
#include "support/WindowSettings.h"
#include "runcontrol/RunControl.h"

#include <Qsci/qsciscintilla.h>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace orvale {

namespace {

// A drag of files (or other addresses) rather than of text.
bool carries_files(const QMimeData* data) {
    return data != nullptr && data->hasUrls();
}

// The one local .bas file a drag carries, or an empty string.
QString dropped_program(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return QString();
    const QUrl url = data->urls().first();
    if (!url.isLocalFile()) return QString();
    const QString path = url.toLocalFile();
    return path.endsWith(QStringLiteral(".bas"), Qt::CaseInsensitive) ? path : QString();
}

} // namespace

QString MainWindow::examplesFolder() {
    // Installed: <prefix>/bin/orvale beside <prefix>/share/orvale/examples.
    const QDir installed(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../share/orvale/examples"));
    if (installed.exists()) return installed.canonicalPath();
#ifdef ORVALE_SOURCE_EXAMPLES
    // Run from the build tree: the source tree's examples.
    const QDir source(QStringLiteral(ORVALE_SOURCE_EXAMPLES));
    if (source.exists()) return source.canonicalPath();
#endif
    return QString();
}

void MainWindow::createFileMenuExtras(QMenu* file, QAction* before) {
    recentFilesMenu_ = new QMenu(QStringLiteral("Recent files"), file);
    examplesMenu_ = new QMenu(QStringLiteral("Examples"), file);
    file->insertMenu(before, recentFilesMenu_);
    file->insertMenu(before, examplesMenu_);
    file->insertSeparator(before);
    // Filled when shown: another window may have changed the list.
    connect(recentFilesMenu_, &QMenu::aboutToShow, this, [this] { fillRecentFilesMenu(); });
    fillRecentFilesMenu();
    const QString folder = examplesFolder();
    const QStringList examples =
        folder.isEmpty() ? QStringList()
                         : QDir(folder).entryList({QStringLiteral("*.bas")}, QDir::Files,
                                                  QDir::Name | QDir::IgnoreCase);
    for (const QString& name : examples) {
        const QString path = QDir(folder).filePath(name);
        connect(examplesMenu_->addAction(name), &QAction::triggered, this, [this, path] {
            guarded([&] {
                beginCommand();
                openExample(path);
            });
        });
    }
    examplesMenu_->setEnabled(!examples.isEmpty());
    setAcceptDrops(true);
}

void MainWindow::fillRecentFilesMenu() {
    recentFilesMenu_->clear();
    const QStringList files = window_settings::recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        // &1 to &8: a digit key picks the entry while the menu is open.
        QAction* item =
            recentFilesMenu_->addAction(QStringLiteral("&%1 %2").arg(QString::number(i + 1), path));
        connect(item, &QAction::triggered, this, [this, path] {
            guarded([&] {
                beginCommand();
                openProgramNamed(path);
            });
        });
    }
    recentFilesMenu_->setEnabled(!files.isEmpty());
}

void MainWindow::rememberFile(const QString& name) {
    if (name.isEmpty()) return;
    window_settings::addRecentFile(name);
    window_settings::setLastFolder(QFileInfo(name).absolutePath());
    fillRecentFilesMenu();
}

void MainWindow::openExample(const QString& path) {
    document_->openExample(path);
}

bool MainWindow::takeFileDrop(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!carries_files(drag->mimeData())) return false; // text for the editor
        // Files that are not one program are refused here: the editor would
        // take them and do nothing with them.
        if (dropped_program(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!carries_files(drop->mimeData())) return false;
        const QString path = dropped_program(drop->mimeData());
        if (path.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Opened once the drop is over: the question box must not run inside
        // the drag's own event handling.
        QMetaObject::invokeMethod(
            this, [this, path] { guarded([&] { openProgramNamed(path); }); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!takeFileDrop(event)) QMainWindow::dragEnterEvent(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!takeFileDrop(event)) QMainWindow::dragMoveEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!takeFileDrop(event)) QMainWindow::dropEvent(event);
}

} // namespace orvale
