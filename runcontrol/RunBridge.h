#pragma once
// The run-control side of the workbench's host: the operations that need the
// interpreter thread's hand-overs (input requests, pauses, the end of a run).
// RunControl implements it; the window's host forwards these calls to it and
// carries out the console, grid and device operations itself.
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
