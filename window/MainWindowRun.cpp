// The main window's run commands (Run, Step, Stop, Reset), the editor's key
// handler, closing, and the window side of the interpreter's messages. The
// run-state steps and waits are the run control's.
#include "console/ConsoleView.h"
#include "debugging/DebugAids.h"
#include "support/GuardedHandler.h"
#include "dialogs/InputDialog.h"
#include "MainWindow.h"
#include "StatusBar.h"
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
        if (fileQuestions_ > 0) {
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

void MainWindow::showLastError() {
    const int code = interpreter().LastError.load();
    if (code == ERR_NONE) {
        debug_->errorCleared();
    } else {
        char text[160];
        format_error_text(text, sizeof text, code, interpreter().ErrorLine.load());
        // A failed run is over: only the error line stays marked.
        pauseMarksEnded();
        debug_->errorShown(interpreter().ErrorLine.load() - 1, QString::fromLatin1(text));
    }
    showErrorPanel();
}

void MainWindow::showErrorPanel() {
    const int code = interpreter().LastError.load();
    if (code == ERR_NONE) {
        statusBar_->setPanelText(2, notice_, noticeFileName_);
        return;
    }
    char text[160];
    format_error_text(text, sizeof text, code, interpreter().ErrorLine.load());
    statusBar_->setPanelText(2, QString::fromLatin1(text));
}

void MainWindow::showNotice(const QString& text, const QString& fileName) {
    notice_ = text;
    noticeFileName_ = fileName;
    showErrorPanel();
}

void MainWindow::beginCommand() {
    if (notice_.isEmpty()) return;
    notice_.clear();
    noticeFileName_.clear();
    showErrorPanel();
}

void MainWindow::pauseMarksEnded() {
    debug_->leavingPause();
    if (pauseSelectionStart_ < 0) return;
    using Sci = QsciScintillaBase;
    const long start = editor_->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = editor_->SendScintilla(Sci::SCI_GETSELECTIONEND);
    // Only the pause's own selection: the caret goes to the start of its line.
    if (start == pauseSelectionStart_ && end == pauseSelectionEnd_ && start != end)
        editor_->SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(start));
    pauseSelectionStart_ = pauseSelectionEnd_ = -1;
    showCaretPlace();
}

void MainWindow::showCurrentLine(int lineIndex) {
    // The editor holds the text the run was loaded from; its own line starts
    // are right whatever line ends the file has.
    long position = editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                           static_cast<unsigned long>(lineIndex));
    if (position < 0) position = editor_->length();
    select_range(editor_, position, 1);
    pauseSelectionStart_ = editor_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    pauseSelectionEnd_ = editor_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    showCaretPlace();
    debug_->currentLineShown(lineIndex);
}

bool MainWindow::prepareRun(bool step) {
    cancelReverseContinue();
    // The command's own notice replaces the status bar's: the replay's
    // notice is said again while the run goes on in the past.
    replayNoticeShown_ = false;
    debug_->leavingPause();
    noteBoardAtStart();
    runControl_->clearError();
    console_->setFocus();
    if (fileName_.isEmpty() && !nameProgram(step)) return false;
    // An unedited example saved under its own name has nothing loaded yet
    // (rsIdle): its file is loaded for the run, as Open would.
    if (runControl_->state() == rsIdle && !fileName_.isEmpty() && editorFile_ == fileName_ &&
        !editor_->isModified())
        runControl_->openProgram();
    return true;
}

bool MainWindow::nameProgram(bool step) {
    // A program without a name gets one first, as Save gives it: with
    // ".bas", and among the recent files. Cancelled, nothing runs and the
    // text stays as it is.
    if (!saveDialog_.choose(this, withBasExtension)) return false;
    const QString name = withBasExtension(saveDialog_.fileName);
    saveDialog_.fileName = name;
    if (!saveEditorAs(name)) return false;
    setFileName(name);
    rememberFile(name);
    if (step) updateTitle();
    return true;
}

void MainWindow::run() {
    if (prepareRun(false)) runControl_->run();
}

void MainWindow::step() {
    if (prepareRun(true)) runControl_->step();
}

void MainWindow::stop() {
    // F2 while Reverse continue searches: the search ends, the run stays.
    if (cancelReverseContinue()) return;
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
    if (!discardAgreed_ && !askToKeepChanges()) return false;
    closed_ = true;
    // An input dialog still open goes with the window, as a cancel.
    if (inputDialog_->isVisible()) inputDialog_->setAnswer(InputDialog::Cancelled);
    monitorQuit_.set();
    runControl_->close();
    return true;
}

} // namespace orvale
