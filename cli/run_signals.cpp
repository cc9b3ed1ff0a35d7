#include "run_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace orvale::cli::run_signals {

namespace {

constexpr int HANDLED[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGALRM};
constexpr int EXIT_TIMEOUT = 6;
// After the timeout the timer goes on firing this often, so that a write
// that began to block just before it is still interrupted.
constexpr long REPEAT_NS = 100'000'000;

std::atomic<int> ending_{0};
std::atomic<bool> running_{false};
std::atomic<std::atomic<TRunState>*> run_state_{nullptr};
int wake_pipe_[2] = {-1, -1};
#ifndef __EMSCRIPTEN__
timer_t timer_;
#endif
bool has_timer_ = false;
// The timeout kept as a deadline where no timer serves it (see check_deadline).
bool soft_deadline_ = false;
std::chrono::steady_clock::time_point deadline_;
char timeout_message_[160];
std::size_t timeout_message_len_ = 0;

void on_signal(int sig) {
    const int saved_errno = errno;
    if (!running_.load()) {
        if (sig == SIGALRM) {
            ssize_t ignored = ::write(2, timeout_message_, timeout_message_len_);
            (void)ignored;
            ::_exit(EXIT_TIMEOUT);
        }
        // Nothing to save yet: the default action, delivered as soon as the
        // handler returns and unblocks the signal.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        errno = saved_errno;
        return;
    }
    int none = 0;
    ending_.compare_exchange_strong(none, sig);
    const char byte = 1;
    ssize_t ignored = ::write(wake_pipe_[1], &byte, 1);
    (void)ignored;
    if (auto* state = run_state_.load()) state->store(rsResetRequest);
    errno = saved_errno;
}

bool ignored_at_start(int sig) {
    struct sigaction old {};
    return ::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

} // namespace

void install(double timeout_seconds, const char* timeout_message) {
#ifndef __EMSCRIPTEN__
    // Under node no signal arrives to wake a wait: the waits look at the
    // deadline themselves (check_deadline), so there is no wake pipe.
    if (::pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
#endif
    std::strncpy(timeout_message_, timeout_message, sizeof timeout_message_ - 1);
    timeout_message_len_ = std::strlen(timeout_message_);

    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : HANDLED) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = 0; // no SA_RESTART: a blocking call returns EINTR
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        if (!ignored_at_start(sig)) ::sigaction(sig, &sa, nullptr);
    if (timeout_seconds <= 0) return;
    ::sigaction(SIGALRM, &sa, nullptr);

    const auto length = std::chrono::duration<double>(timeout_seconds);
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(length);
#ifndef __EMSCRIPTEN__
    sigevent ev{};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGALRM;
    if (::timer_create(CLOCK_MONOTONIC, &ev, &timer_) == 0) {
        has_timer_ = true;
        itimerspec when{};
        double whole = 0;
        const double fraction = std::modf(timeout_seconds, &whole);
        when.it_value.tv_sec = static_cast<time_t>(whole);
        when.it_value.tv_nsec = static_cast<long>(fraction * 1e9);
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
        when.it_interval.tv_nsec = REPEAT_NS;
        ::timer_settime(timer_, 0, &when, nullptr);
        return;
    }
#endif
    soft_deadline_ = true;
}

int check_deadline() {
    if (!soft_deadline_) return -1;
    const auto left = deadline_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
        soft_deadline_ = false; // once, as the timer's first signal
        on_signal(SIGALRM);
        return 0;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
    return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

void stop_timer() {
    soft_deadline_ = false;
    if (!has_timer_) return;
#ifndef __EMSCRIPTEN__
    ::timer_delete(timer_);
#endif
    has_timer_ = false;
}

void enter_run(std::atomic<TRunState>* run_state) {
    run_state_.store(run_state);
    running_.store(true);
}

int ending() {
    return ending_.load();
}

int wake_fd() {
    return wake_pipe_[0];
}

void block_in_this_thread(bool blocked) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : HANDLED) sigaddset(&set, sig);
    ::pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void raise_default(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
#ifdef __EMSCRIPTEN__
    // Under node no signal ends the process: the status a shell sees for
    // one is given instead (141 for a reader that went away).
    ::_exit(128 + sig);
#endif
}

} // namespace orvale::cli::run_signals
