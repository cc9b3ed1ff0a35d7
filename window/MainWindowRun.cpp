// The main window's run commands (Run, Step, Stop, Reset), the editor's key
// handler, closing, and the window side of the interpreter's messages. The
// run-state steps and waits are the run control's.
#include "debugging/ScenarioView.h"
#include "console/ConsoleView.h"
#include "editing/EditorMarkers.h"
#include "support/GuardedHandler.h"
#include "dialogs/InputDialog.h"
#include "HistoryView.h"
#include "MainWindow.h"
#include "ProgramDocument.h"
#include "RunWindowPort.h"
#include "StatusNotices.h"
#include "support/ThreadAnnotations.h"
#include "runcontrol/RunControl.h"

#include <Qsci/qsciscintilla.h>
#include <QTimer>

namespace orvale {

bool MainWindow::event(QEvent* event) {
    // Before the type is read: the interpreter thread wrote the whole event.
    mark_received(event);
    if (event->type() == static_cast<QEvent::Type>(WM_INTERPRETER)) {
        const auto& message = *static_cast<InterpreterEvent*>(event);
        if (document_->asking()) {
            // Handled once the file question is answered (releaseHeldMessages).
            heldMessages_.append({message.request, message.run});
            return true;
        }
        guarded([&] { handleInterpreterMessage(message); });
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::handleInterpreterMessage(const InterpreterEvent& message) {
    // A message of a run that a command has already ended is stale.
    if (!runControl_->accepts(message.run)) return;
    switch (message.request) {
    case ReqLineInput:
    case ReqKeyInput:
        answerInputRequest(message.request);
        break;
    case ReqFinished:
        runControl_->runFinished();
        break;
    case ReqError:
        runControl_->runFailed();
        break;
    default:
        break; // not ours
    }
}

void MainWindow::answerInputRequest(int request) {
    if (runControl_->endRequested()) {
        // The run is to end: nothing to ask the user; it ends at its next
        // pause point.
        inputDialog_->setAnswerText(QStringLiteral("0"));
        runControl_->history().note_input_outcome(History::InputOutcome::Ended);
        runControl_->inputAnswered();
        return;
    }
    int result;
    do {
        result = inputDialog_->ask(request);
    } while (result == InputDialog::Answered && inputDialog_->answerText().isEmpty());
    if (result == InputDialog::Answered) {
        if (request == ReqLineInput) {
            const QByteArray echo = inputDialog_->answerText().toLatin1() + "\r\n";
            consoleModel_.console_write(echo.constData());
        }
        runControl_->history().note_input_outcome(History::InputOutcome::Accepted);
        runControl_->inputAnswered();
    } else {
        // Cancelled, or the dialog was closed with the window.
        inputDialog_->setAnswerText(QStringLiteral("0"));
        runControl_->history().note_input_outcome(History::InputOutcome::Cancelled);
        runControl_->inputCancelled();
    }
}

void MainWindow::showNotice(const QString& text, const QString& fileName) {
    notices_->show(text, fileName);
}

QString MainWindow::notice() const {
    return notices_->text();
}

void MainWindow::beginCommand() {
    notices_->clear();
}

bool MainWindow::prepareRun(bool step) {
    scenarios_->runStarting();
    history_->goingForward();
    markers_->clearCurrentLine();
    runControl_->clearError();
    console_->setFocus();
    return document_->readyToRun(step);
}

void MainWindow::run() {
    if (prepareRun(false)) runControl_->run();
}

void MainWindow::step() {
    if (prepareRun(true)) runControl_->step();
}

void MainWindow::stop() {
    // F2 while Reverse continue searches: the search ends, the run stays.
    if (history_->cancelReverseContinue()) return;
    runControl_->stop();
}

void MainWindow::resetAndReload() {
    runControl_->resetAndReload();
}

void MainWindow::editorKeyPressed(int, Qt::KeyboardModifiers) {
    runControl_->edited();
}

bool MainWindow::closeWhileInputWaits() {
    if (closed_ || !inputDialog_->isVisible()) return false;
    inputDialog_->stopAndExit();
    // Once the dialog's loop has returned and the run has its cancel.
    QTimer::singleShot(0, this, [this] { close(); });
    return true;
}

bool MainWindow::confirmClose() {
    if (closed_) return true;
    if (!discardAgreed_ && !document_->keepChanges()) return false;
    closed_ = true;
    // An input dialog still open goes with the window, as a cancel.
    if (inputDialog_->isVisible()) inputDialog_->setAnswer(InputDialog::Cancelled);
    monitorQuit_.set();
    runControl_->close();
    return true;
}

} // namespace orvale
