#include "RunWindowPort.h"

#include "ProgramDocument.h"
#include "StatusBar.h"
#include "StatusNotices.h"
#include "board/DevicePanel.h"
#include "board/WindowBoard.h"
#include "debugger/console_model.h"
#include "dialogs/InputDialog.h"
#include "editing/EditorMarkers.h"
#include "editing/EditorSetup.h"
#include "interpreter/host.h"
#include "support/ThreadAnnotations.h"
#include "support/WindowFonts.h"
#include "support/WindowThread.h"
#include "variables/VariablesGrid.h"

#include <Qsci/qsciscintilla.h>
#include <QCoreApplication>
#include <QStringList>

namespace orvale {

void RunWindowPort::postMessage(int code, unsigned run) {
    auto* message = new InterpreterEvent(code, run);
    mark_posted(message);
    QCoreApplication::postEvent(parts_.window, message);
}

bool RunWindowPort::showCurrentLine(int line) {
    return parts_.windowThread.run([this, line] { markPausedLine(line); });
}

void RunWindowPort::showVariables(const Variables& values) {
    QVector<int> shown(VariablesGrid::ROWS);
    for (int i = 0; i < VariablesGrid::ROWS; ++i) shown[i] = values.get(i);
    VariablesGrid* grid = parts_.grid;
    parts_.windowThread.run([grid, &shown] { grid->showValues(shown); });
}

void RunWindowPort::clearVariables() {
    const QVector<int> zeros(VariablesGrid::ROWS, 0);
    // Variables cleared by a new run are no change to point out.
    VariablesGrid* grid = parts_.grid;
    WindowBoard* board = &parts_.board;
    ConsoleModel* console = &parts_.console;
    std::uint64_t* consoleStart = &runConsoleStart_;
    parts_.windowThread.run([grid, board, console, consoleStart, &zeros] {
        grid->showValues(zeros);
        grid->clearHighlights();
        board->begin_trace(); // every run begins with clear_variables
        // Where the run's console text begins, for going back in it.
        *consoleStart = console->written();
    });
}

bool RunWindowPort::takeInputText(std::string& text) {
    return parts_.windowThread.run([this, &text] {
        text = parts_.inputDialog.answerText().toLatin1().toStdString();
        // The RX bit reads false after every input, accepted or cancelled.
        parts_.devices.clearRxBit();
    });
}

void RunWindowPort::runEnded() {
    parts_.windowThread.run([this] { pauseEnded(); });
}

void RunWindowPort::serveWindowJobs() {
    parts_.windowThread.serve();
}

bool RunWindowPort::saveProgram(SavePurpose purpose) {
    return parts_.document.saveForRun(purpose);
}

void RunWindowPort::loadProgram() {
    parts_.document.load();
}

void RunWindowPort::reloadIfChangedOnDisk() {
    parts_.document.reloadIfChangedOnDisk();
}

void RunWindowPort::showError() {
    const std::optional<StatusNotices::Error> error = parts_.notices.error();
    if (!error) {
        parts_.markers.clearError();
    } else {
        // A failed run is over: only the error line stays marked.
        pauseEnded();
        parts_.markers.showError(error->line - 1, error->text);
    }
    parts_.notices.refresh();
}

void RunWindowPort::selectLines(bool lines) {
    set_selection_mode(parts_.editor, lines ? SelectionMode::Lines : SelectionMode::Characters);
}

void RunWindowPort::pauseEnded() {
    parts_.markers.clearCurrentLine();
    if (pauseSelectionStart_ < 0) return;
    using Sci = QsciScintillaBase;
    QsciScintilla* editor = parts_.editor;
    const long start = editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
    // Only the pause's own selection: the caret goes to the start of its line.
    if (start == pauseSelectionStart_ && end == pauseSelectionEnd_ && start != end)
        editor->SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(start));
    pauseSelectionStart_ = pauseSelectionEnd_ = -1;
    showCaretPlace();
}

void RunWindowPort::markPausedLine(int lineIndex) {
    QsciScintilla* editor = parts_.editor;
    // The editor holds the text the run was loaded from; its own line starts
    // are right whatever line ends the file has.
    long position = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                          static_cast<unsigned long>(lineIndex));
    if (position < 0) position = editor->length();
    select_range(editor, position, 1);
    pauseSelectionStart_ = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    pauseSelectionEnd_ = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    showCaretPlace();
    parts_.markers.showCurrentLine(lineIndex);
}

void RunWindowPort::showCaretPlace() {
    using Sci = QsciScintillaBase;
    QsciScintilla* editor = parts_.editor;
    int line = 0, index = 0;
    editor->getCursorPosition(&line, &index);
    const long start = editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    if (pauseSelectionStart_ >= 0 && start == pauseSelectionStart_ &&
        editor->SendScintilla(Sci::SCI_GETSELECTIONEND) == pauseSelectionEnd_) {
        line = static_cast<int>(
            editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
        index = 0;
    }
    const QString where = QStringLiteral("%1:%2").arg(line + 1).arg(index + 1);
    // A long program's line numbers widen the panel rather than be cut.
    StatusBar* bar = parts_.statusBar;
    bar->widenPanel(0, text_width(bar->font(), where) + 7);
    bar->setPanelText(0, where);
}

} // namespace orvale
