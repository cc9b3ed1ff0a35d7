#pragma once
// What the run control needs from the window, without knowing its widgets.
// All but serve_window_jobs are called on the interpreter thread; those that
// touch the window run there synchronously and return false once the window
// has shut down (the reply is then missing and the run ends).
#include <string>

namespace orvale {

struct Variables;

class WindowPort {
public:
    virtual ~WindowPort() = default;

    // Posts WM_INTERPRETER with `code` for the run `run`; never waits.
    virtual void post_message(int code, unsigned run) = 0;
    // Marks the 0-based program line in the editor.
    virtual bool show_current_line(int line) = 0;
    virtual void show_variables(const Variables& values) = 0;
    // The answer left in the input dialog's field, as 8-bit text; clears the
    // RX bit check box.
    virtual bool take_input_text(std::string& text) = 0;

    // Window thread: carries out the hand-overs the interpreter thread is
    // waiting for, and nothing else (no user input, no posted messages).
    virtual void serve_window_jobs() = 0;
};

} // namespace orvale
