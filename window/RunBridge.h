#pragma once
// The run-control side of the workbench's host: the operations that need the
// interpreter thread's hand-overs (input requests, pauses, the end of a run).
// The run control implements this and attaches it to the main window; the
// window itself carries out the console, grid and device operations.
namespace orvale {

class Interpreter;

class RunBridge {
public:
    virtual ~RunBridge() = default;
    virtual const char* request_line_input() = 0;
    virtual int request_key_input() = 0;
    virtual void pause_point(Interpreter& interp) = 0;
    virtual void program_finished(Interpreter& interp) = 0;
    virtual void error_reported(Interpreter& interp) = 0;
    virtual void show_current_line(int line) = 0;
    virtual void delay(int ms) = 0;
};

} // namespace orvale
