#pragma once
// The window as the run control sees it: messages posted to the main window,
// the editor's line marker, the grid and the input dialog's answer, each
// carried out on the window thread.
#include "runcontrol/InterpreterMessage.h"
#include "runcontrol/WindowPort.h"

#include <QEvent>

namespace orvale {

class TMainForm;

// WM_INTERPRETER: WParam is the request code; `run` tells which run posted it.
class TMessage : public QEvent {
public:
    TMessage(int wparam, unsigned run)
        : QEvent(static_cast<QEvent::Type>(WM_INTERPRETER)), WParam(wparam), run(run) {}
    const int WParam;
    const int LParam = 0;
    const unsigned run;
};

class RunWindowPort : public WindowPort {
public:
    explicit RunWindowPort(TMainForm& form) : form_(form) {}

    void post_message(int code, unsigned run) override;
    bool show_current_line(int line) override;
    void show_variables(const Variables& values) override;
    bool take_input_text(std::string& text) override;
    void serve_window_jobs() override;

private:
    TMainForm& form_;
};

} // namespace orvale
