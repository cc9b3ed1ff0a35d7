#pragma once
// The shared run state of the workbench: one byte, read and written by the
// window thread, the interpreter thread and the status monitor.
#include <cstdint>

namespace orvale {

enum TRunState : std::uint8_t {
    rsIdle = 0,         // nothing loaded for a run
    rsReset = 1,        // program loaded, a run can start
    rsRunning = 2,      // a run goes on freely
    rsStopped = 3,      // a run is paused before a statement
    rsStepRequest = 4,  // run until the next pause point, then pause
    rsStopRequest = 5,  // pause at the next pause point
    rsResetRequest = 6, // end at the next pause point
    rsModified = 7,     // editor text changed; a run ends at its next pause point
};

// The status-bar text of a state; "Unknown" for any other value.
const char* run_state_text(int state);

} // namespace orvale
