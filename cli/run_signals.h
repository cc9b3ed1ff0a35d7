#pragma once
// Signals and the --timeout for orvale-run. Until the run begins nothing
// needs saving, so a signal acts at once (SIGINT, SIGTERM, SIGHUP, SIGPIPE
// with their default action; the timeout prints its message and exits 6),
// even inside a blocking open of a FIFO. Once the run begins a handler only
// records what came, wakes the waits through a self-pipe and asks the
// interpreter to call its host at the next pause point; the host then ends
// the run in the ordinary way, the outputs are written and closed, the
// terminal is restored, and the signal is raised again with its default
// action.
#include "interpreter/run_state.h"

#include <atomic>

namespace orvale::cli::run_signals {

// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGPIPE (one that
// was ignored when the process started stays ignored), and, with a timeout
// above 0, starts the timer: `timeout_message` is what stderr shows when it
// ends the process before the run.
void install(double timeout_seconds, const char* timeout_message);

// Where the system has no timer to deliver SIGALRM (the WebAssembly runner
// under node), the timeout is a deadline that the run's periodic checks and
// its waits look at through this: once it has passed, it acts as the timer's
// signal would. Returns the milliseconds left (0 once passed), -1 when a
// timer serves the timeout or there is none.
int check_deadline();

// Stops the timeout's timer: called once the process is about to exit, so
// that no SIGALRM interrupts what the exit does.
void stop_timer();

// From here on signals are recorded, not acted on. `run_state` is the
// interpreter's, set to an end request when one comes.
void enter_run(std::atomic<TRunState>* run_state);

// What ended the run from outside: 0 nothing, SIGALRM the timeout, else the
// signal's number. The first one counts.
int ending();

// Readable as soon as ending() is not 0: a wait polls it with its own
// descriptor.
int wake_fd();

// The handled signals blocked (true) or delivered (false) in the calling
// thread: the main thread blocks them while the interpreter's thread runs,
// so that they interrupt that thread's waits and writes.
void block_in_this_thread(bool blocked);

// Restores the default action of `sig` and raises it. Returns only if the
// signal does not end the process.
void raise_default(int sig);

} // namespace orvale::cli::run_signals
