// In WebAssembly there is no second thread to start: a run is a plain call
// on the module's own stack, which the build sizes (together with the
// engine's call stack) for the deepest expression a program can hold.
#include "interpreter/interpreter.h"

namespace orvale {

void run_with_large_stack(void (*fn)(void*), void* arg) {
    fn(arg);
}

} // namespace orvale
