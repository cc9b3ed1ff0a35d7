#include "interpreter.h"

#include <pthread.h>

#include <stdexcept>

namespace orvale {

namespace {
// The evaluator recurses once per "(": a text of 9999 of them needs a few
// megabytes, more under the sanitizers. The memory is reserved, not used.
constexpr std::size_t LARGE_STACK = 256u * 1024u * 1024u;

struct Call {
    void (*fn)(void*);
    void* arg;
};

void* thread_entry(void* p) {
    auto* call = static_cast<Call*>(p);
    call->fn(call->arg);
    return nullptr;
}
} // namespace

void run_with_large_stack(void (*fn)(void*), void* arg) {
    Call call{fn, arg};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, LARGE_STACK);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, thread_entry, &call);
    pthread_attr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("cannot start the interpreter thread");
    pthread_join(thread, nullptr);
}

} // namespace orvale
