// The runner (cli/) under node: the file system is node's own (NODERAWFS),
// and the three calls that wait (reading standard input, polling it and
// sleeping) become asynchronous so that node's event loop keeps going: the
// runner's --timeout then ends an input wait and a DELAY as it does natively.
// isatty asks node's tty module. A write into a pipe that is full waits
// until the reader takes the bytes, as a blocking write does natively.
// Everything else of the runner is the native code unchanged.
#include "cli/run_signals.h"

#include <emscripten.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <wasi/api.h>

#include <cerrno>
#include <cstddef>

// The imports are JavaScript: clang-format leaves them alone.
// clang-format off
// Standard input is read with node's asynchronous fs.read into a queue
// (node_pre.js). Returns the bytes copied (0 at the end of input);
// waits at most `timeout_ms` (negative: without limit), returning -2 when
// that passed with nothing to read.
EM_ASYNC_JS(int, js_stdin_read, (unsigned char* buffer, int size, int timeout_ms), {
    const input = Module.stdinQueue();
    const ready = await input.wait(timeout_ms);
    if (!ready) return -2;
    return input.take(Module.HEAPU8, buffer, size);
});

// A terminal is what node's tty module says is one (pipes and files are not).
EM_JS(int, js_isatty, (int fd), { return require('tty').isatty(fd) ? 1 : 0; });

// Waits a moment without returning to the event loop: a write is not one of
// the calls that may suspend the run (the evaluator prints without them).
EM_JS(void, js_block_ms, (int ms), {
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
});

EM_ASYNC_JS(void, js_sleep_ms, (double ms), {
    await new Promise((resolve) => setTimeout(resolve, ms));
});
// clang-format on

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
    if (fd == 0) {
        const int n =
            js_stdin_read(static_cast<unsigned char*>(buffer), static_cast<int>(size), -1);
        return n < 0 ? 0 : n;
    }
    __wasi_iovec_t iov{static_cast<uint8_t*>(buffer), size};
    __wasi_size_t done = 0;
    const __wasi_errno_t e = __wasi_fd_read(fd, &iov, 1, &done);
    if (e != 0) {
        errno = e;
        return -1;
    }
    return static_cast<ssize_t>(done);
}

// Node leaves a pipe it shares non-blocking, so a reader slower than the
// program makes a write fail with EAGAIN: it is tried again until the pipe
// takes the bytes, or the run is to end (the timeout), which interrupts it
// as a signal interrupts a blocked write natively.
ssize_t write(int fd, const void* buffer, size_t size) {
    __wasi_ciovec_t iov{static_cast<const uint8_t*>(buffer), size};
    for (;;) {
        __wasi_size_t done = 0;
        const __wasi_errno_t e = __wasi_fd_write(fd, &iov, 1, &done);
        if (e == 0) return static_cast<ssize_t>(done);
        if (e != __WASI_ERRNO_AGAIN) {
            errno = e;
            return -1;
        }
        if (orvale::cli::run_signals::check_deadline() == 0 ||
            orvale::cli::run_signals::ending() != 0) {
            errno = EINTR;
            return -1;
        }
        js_block_ms(2);
    }
}

int poll(struct pollfd* fds, nfds_t count, int timeout_ms) {
    int ready = 0;
    struct pollfd* input = nullptr;
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = 0;
        if (fds[i].fd < 0) continue; // not polled, as POSIX says
        if (fds[i].fd == 0) {
            input = &fds[i];
            continue;
        }
        // Files and node's own descriptors never make a caller wait.
        fds[i].revents = fds[i].events & (POLLIN | POLLOUT);
        if (fds[i].revents) ++ready;
    }
    if (ready > 0) return ready;
    if (input != nullptr) {
        if (js_stdin_read(nullptr, 0, timeout_ms) == -2) return 0;
        input->revents = POLLIN;
        return 1;
    }
    // Nothing to wait on but the clock (a DELAY): sleep through it, a second
    // at a time when there is no limit, so the caller's checks still run.
    js_sleep_ms(timeout_ms >= 0 ? timeout_ms : 1000);
    return 0;
}
int isatty(int fd) {
    return js_isatty(fd);
}

int nanosleep(const struct timespec* request, struct timespec* remaining) {
    if (request->tv_sec < 0 || request->tv_nsec < 0 || request->tv_nsec >= 1000000000) {
        errno = EINVAL;
        return -1;
    }
    js_sleep_ms(static_cast<double>(request->tv_sec) * 1000.0 +
                static_cast<double>(request->tv_nsec) / 1e6);
    if (remaining) *remaining = {};
    return 0;
}

} // extern "C"
