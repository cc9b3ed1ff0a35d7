#pragma once
// What the run control needs from the window, without knowing its widgets.
//
// The hand-overs (postMessage to takeInputText) are called on the
// interpreter thread; those that touch the window run there synchronously
// and return false once the window has shut down (the reply is then missing
// and the run ends). The rest are called by the run commands on the window
// thread.
#include "debugger/debugger.h"

#include <string>

namespace orvale {

struct Variables;

class WindowPort {
public:
    virtual ~WindowPort() = default;

    // --- interpreter thread ---
    // Posts WM_INTERPRETER with `code` for the run `run`; never waits.
    virtual void postMessage(int code, unsigned run) = 0;
    // Marks the 0-based program line in the editor.
    virtual bool showCurrentLine(int line) = 0;
    // The grid shows the values; clearVariables also begins the run's board
    // trace and drops the grid's change marks.
    virtual void showVariables(const Variables& values) = 0;
    virtual void clearVariables() = 0;
    // The answer left in the input dialog's field, as 8-bit text; clears the
    // RX bit check box.
    virtual bool takeInputText(std::string& text) = 0;
    // The run's thread is about to end: no pause of it is left to mark.
    virtual void runEnded() {}

    // --- window thread ---
    // Carries out the hand-overs the interpreter thread is waiting for, and
    // nothing else (no user input, no posted messages).
    virtual void serveWindowJobs() = 0;
    // The editor text into the current program file, unless the file holds
    // it already. False when the user cancelled the command (asked about a
    // file changed elsewhere); throws when the file cannot be written.
    virtual bool saveProgram(SavePurpose purpose) = 0;
    // The current program file into the editor and, through
    // RunControl::loadProgram, the interpreter.
    virtual void loadProgram() = 0;
    // Run, Step and Reset & Reload with the program loaded and unedited
    // (rsReset): the program file, changed on disk since it was loaded, is
    // loaded again now (with a notice), so the run runs what is on disk.
    virtual void reloadIfChangedOnDisk() {}
    // Shows the interpreter's LastError (none: clears the error display).
    virtual void showError() = 0;
    // Whole-line selections while a run marks its line, character
    // selections while the user edits.
    virtual void selectLines(bool lines) = 0;
    // The run that marked its line is over (an edit, Reset, New, Open, an
    // error, its end): the arrow and the pause's line selection go.
    virtual void pauseEnded() {}
};

} // namespace orvale
