#pragma once
// Qt hands a posted event from the posting thread to the window thread under
// its own lock, which ThreadSanitizer cannot see inside the uninstrumented Qt
// libraries. These marks tell it about that hand-over: the poster marks the
// event before posting it, the receiver before reading it. An event filter
// on the receiver reads the event first, so it marks it too.
#if defined(__SANITIZE_THREAD__)
#define ORVALE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVALE_TSAN 1
#endif
#endif

#ifdef ORVALE_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace orvale {

inline void mark_posted(const void* event) {
#ifdef ORVALE_TSAN
    __tsan_release(const_cast<void*>(event));
#else
    (void)event;
#endif
}

inline void mark_received(const void* event) {
#ifdef ORVALE_TSAN
    __tsan_acquire(const_cast<void*>(event));
#else
    (void)event;
#endif
}

} // namespace orvale
