#pragma once
// The window as the run control sees it: messages posted to the main window,
// the editor's line marker, the grid, the input dialog's answer, and the
// editor and file steps of the run commands. What touches a widget from the
// interpreter thread is carried out on the window thread.
#include "runcontrol/InterpreterMessage.h"
#include "runcontrol/WindowPort.h"

#include <QEvent>

namespace orvale {

class MainWindow;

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
    explicit RunWindowPort(MainWindow& window) : window_(window) {}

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

private:
    MainWindow& window_;
};

} // namespace orvale
