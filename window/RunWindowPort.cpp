#include "RunWindowPort.h"

#include "board/DevicePanel.h"
#include "dialogs/InputDialog.h"
#include "MainWindow.h"
#include "support/ThreadAnnotations.h"
#include "variables/VariablesGrid.h"
#include "board/WindowBoard.h"
#include "interpreter/host.h"

#include <QCoreApplication>
#include <QStringList>

namespace orvale {

void RunWindowPort::postMessage(int code, unsigned run) {
    auto* message = new InterpreterEvent(code, run);
    mark_posted(message);
    QCoreApplication::postEvent(&window_, message);
}

bool RunWindowPort::showCurrentLine(int line) {
    return window_.windowThread_.run([this, line] { window_.showCurrentLine(line); });
}

void RunWindowPort::showVariables(const Variables& values) {
    QVector<int> shown(VariablesGrid::ROWS);
    for (int i = 0; i < VariablesGrid::ROWS; ++i) shown[i] = values.get(i);
    VariablesGrid* grid = window_.variablesGrid_;
    window_.windowThread_.run([grid, &shown] { grid->showValues(shown); });
}

void RunWindowPort::clearVariables() {
    const QVector<int> zeros(VariablesGrid::ROWS, 0);
    // Variables cleared by a new run are no change to point out.
    VariablesGrid* grid = window_.variablesGrid_;
    WindowBoard* board = window_.board_.get();
    MainWindow* form = &window_;
    window_.windowThread_.run([grid, board, form, &zeros] {
        grid->showValues(zeros);
        grid->clearHighlights();
        board->begin_trace(); // every run begins with clear_variables
        // Where the run's console text begins, for going back in it.
        form->consoleBase_ = form->consoleModel_.written();
    });
}

bool RunWindowPort::takeInputText(std::string& text) {
    return window_.windowThread_.run([this, &text] {
        text = window_.inputDialog_->answerText().toLatin1().toStdString();
        // The RX bit reads false after every input, accepted or cancelled.
        window_.devices_->clearRxBit();
    });
}

void RunWindowPort::runEnded() {
    window_.windowThread_.run([this] { window_.pauseMarksEnded(); });
}

void RunWindowPort::serveWindowJobs() {
    window_.windowThread_.serve();
}

bool RunWindowPort::saveProgram(SavePurpose purpose) {
    return window_.saveForRun(purpose);
}

void RunWindowPort::loadProgram() {
    window_.loadProgramFile();
}

void RunWindowPort::reloadIfChangedOnDisk() {
    window_.reloadIfChangedOnDisk();
}

void RunWindowPort::showError() {
    window_.showLastError();
}

void RunWindowPort::pauseEnded() {
    window_.pauseMarksEnded();
}

void RunWindowPort::selectLines(bool lines) {
    set_selection_mode(window_.editor_, lines ? SelectionMode::Lines : SelectionMode::Characters);
}

} // namespace orvale
