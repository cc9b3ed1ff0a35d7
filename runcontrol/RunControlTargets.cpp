// pause_point's part for breakpoints, run to cursor and slow motion. Kept out
// of RunControl.cpp: it runs only while one of them is set.
#include "RunControl.h"

#include <chrono>

namespace orvale {

namespace {
constexpr auto kAnimateStep = std::chrono::milliseconds(200);
}

void RunControl::targetPausePoint(Interpreter& interp) {
    std::atomic<TRunState>& run_state = interp.RunState;
    switch (targets_.at(interp.cursor(), run_state.load())) {
    case PauseTargets::Action::None:
        return;
    case PauseTargets::Action::Pause: {
        // As if Stop had been pressed here: the pause below takes it. A state
        // a command stored meanwhile is left alone.
        TRunState running = rsRunning;
        run_state.compare_exchange_strong(running, rsStopRequest);
        return;
    }
    case PauseTargets::Action::Animate: {
        window_.showVariables(interp.variables);
        window_.showCurrentLine(interp.current_line());
        // Any command (Stop, Reset, an edit, closing) cuts the wait short or
        // is seen at its end.
        std::unique_lock lock(delayMutex_);
        delayWake_.wait_for(lock, kAnimateStep,
                            [&] { return ending() || run_state.load() != rsRunning; });
        return;
    }
    }
}

} // namespace orvale
