// The main window's file commands (New, Open, Save, Save as, Exit). The
// file itself, its name and its guard are the program document's.
#include "console/ConsoleView.h"
#include "MainWindow.h"
#include "ProgramDocument.h"
#include "RunWindowPort.h"
#include "runcontrol/RunControl.h"

#include <QCoreApplication>

#include <optional>
#include <utility>

namespace orvale {

QString MainWindow::fileName() const {
    return document_->fileName();
}

void MainWindow::setFileName(const QString& name) {
    document_->setFileName(name);
}

QByteArray MainWindow::editorBytes() const {
    return document_->editorBytes();
}

void MainWindow::setEditorBytes(const QByteArray& bytes) {
    document_->setEditorBytes(bytes);
}

LineEnd MainWindow::lineEnd() const {
    return document_->lineEnd();
}

void MainWindow::releaseHeldMessages() {
    const auto held = std::exchange(heldMessages_, {});
    for (const auto& [request, run] : held)
        QCoreApplication::postEvent(this, new InterpreterEvent(request, run));
}

void MainWindow::newFile() {
    if (!document_->newProgram()) return;
    consoleModel_.console_banner();
    console_->refresh();
}

void MainWindow::openFile() {
    runControl_->clearError();
    if (!document_->keepChanges()) return;
    if (const std::optional<QString> chosen = document_->chooseFileToOpen())
        document_->open(*chosen);
}

void MainWindow::openProgramNamed(const QString& path) {
    runControl_->clearError();
    if (!document_->keepChanges()) return;
    document_->open(path);
}

void MainWindow::saveFile() {
    document_->save();
}

void MainWindow::saveFileAs() {
    document_->saveAs();
}

void MainWindow::exitApp() {
    if (!document_->keepChanges()) return;
    saveWindowSettings();
    // Ends the event loop without closing the window first: the close
    // handler does not run. The run is ended by shutDown afterwards.
    QCoreApplication::exit(0);
}

} // namespace orvale
