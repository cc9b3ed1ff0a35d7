#pragma once
// Something that drives a run in the user's place and keeps its time: a
// board scenario in the workbench. While one is set, the core asks it
// before it waits for anything the user or the wall clock would give: the
// time a DELAY takes, the answers to input requests, and how many
// statements may pass before it must look again. It is told how the run
// ends. Every call comes from the pass's side.
#include <cstdint>
#include <string>

namespace orvale {

class Interpreter;

class RunDriver {
public:
    virtual ~RunDriver() = default;

    // It drives the run under way (the core asks it nothing otherwise).
    virtual bool driving() const = 0;

    // Before every statement the core looks at: how many of the next pause
    // points may pass without a call (INT64_MAX: no limit of its own).
    virtual std::int64_t at_statement(Interpreter& interp) = 0;
    // DELAY: true when the driver took the time (no wall time passes), false
    // when the run waits as it would without one.
    virtual bool delay(int ms) = 0;
    // An input request: true with the answer (a key request takes its first
    // byte); false when the driver has none and none will come.
    virtual bool answer(std::string& text, bool key) = 0;
    // The run ended by itself: finished, or an error (`error` its text).
    virtual void finished() = 0;
    virtual void failed(const std::string& error) = 0;
};

} // namespace orvale
