#pragma once
// The window as the run control sees it: messages posted to the main window,
// the editor's line marker, the grid, the input dialog's answer, and the
// editor and file steps of the run commands. What touches a widget from the
// interpreter thread is carried out on the window thread. It is made from
// the window's parts, not from the window.
#include "runcontrol/InterpreterMessage.h"
#include "runcontrol/WindowPort.h"

#include <QEvent>

#include <cstdint>

class QObject;
class QsciScintilla;

namespace orvale {

class ConsoleModel;
class DevicePanel;
class EditorMarkers;
class InputDialog;
class ProgramDocument;
class StatusBar;
class StatusNotices;
class VariablesGrid;
class WindowBoard;
class WindowThread;

// WM_INTERPRETER: `request` is the request code; `run` tells which run posted it.
class InterpreterEvent : public QEvent {
public:
    InterpreterEvent(int request, unsigned run)
        : QEvent(static_cast<QEvent::Type>(WM_INTERPRETER)), request(request), run(run) {}
    const int request;
    const unsigned run;
};

class RunWindowPort : public WindowPort {
public:
    struct Parts {
        QObject* window; // receives WM_INTERPRETER
        WindowThread& windowThread;
        QsciScintilla* editor;
        EditorMarkers& markers;
        ConsoleModel& console;
        WindowBoard& board;
        DevicePanel& devices;
        VariablesGrid* grid;
        StatusBar* statusBar;
        StatusNotices& notices;
        InputDialog& inputDialog;
        ProgramDocument& document;
    };
    explicit RunWindowPort(const Parts& parts) : parts_(parts) {}

    void postMessage(int code, unsigned run) override;
    bool showCurrentLine(int line) override;
    void showVariables(const Variables& values) override;
    void clearVariables() override;
    bool takeInputText(std::string& text) override;
    void runEnded() override;

    void serveWindowJobs() override;
    bool saveProgram(SavePurpose purpose) override;
    void loadProgram() override;
    void reloadIfChangedOnDisk() override;
    void showError() override;
    void selectLines(bool lines) override;
    void pauseEnded() override;

    // Where the current run's console text begins in the console model (its
    // clear_variables notes it), for going back in it. Window thread.
    std::uint64_t runConsoleStart() const { return runConsoleStart_; }
    // Status bar panel 0: the caret's line:column, or at a pause the paused
    // line (its selection leaves the caret at the start of the next line).
    void showCaretPlace();

private:
    // The 0-based line selected and marked as the paused run's. Window thread.
    void markPausedLine(int lineIndex);

    Parts parts_;
    std::uint64_t runConsoleStart_ = 0; // written by the window thread inside a hand-over
    // The selection the last pause made, to take back when the run ends
    // (a selection the user made since stays).
    long pauseSelectionStart_ = -1;
    long pauseSelectionEnd_ = -1;
};

} // namespace orvale
