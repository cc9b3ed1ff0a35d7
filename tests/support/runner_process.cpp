/*
 * Runs the runner binary as a child process for its tests and collects what it printed and how it
 * ended. run_runner writes the input to a scratch file and opens the stdout and stderr targets;
 * start_runner forks and execs the runner with them as descriptors 0 to 2, and wait_status reaps
 * it under the hang guard before the captured files are read back. ScratchDir holds the scratch
 * directory and removes it with its contents when destroyed. read_until and file_gets wait, at
 * most HANG_GUARD_SECONDS, for text to appear on a descriptor or in a file.
 */
#include "runner_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvale::test {

// Reads the bytes unchanged in binary mode; a file that cannot be opened reads as empty.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Truncates or creates the file; a failed write is not reported.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

ScratchDir::ScratchDir() {
    // mkdtemp replaces the XXXXXX in place, which is why it gets a writable buffer.
    std::string pattern = testing::TempDir() + "orvale_XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

const char* runner_under_test() {
    // The variable overrides the built-in runner path only when it is set and not empty.
    const char* other = std::getenv("ORVALE_RUN_UNDER_TEST");
    return other && *other ? other : ORVALE_RUN;
}

bool fifos_supported() {
    const char* without = std::getenv("ORVALE_RUN_WITHOUT_FIFOS");
    // Only the exact value "1" turns FIFOs off.
    return !(without && std::string(without) == "1");
}

pid_t start_runner(const std::vector<std::string>& args, const ChildStreams& streams) {
    // The runner path is both argv[0] and the file given to execv.
    std::vector<std::string> argv_text{runner_under_test()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The argv pointers are built before fork, so the child only passes them to execv.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    // The parent returns here with the child's pid, or -1 if fork failed.
    if (pid != 0) return pid;
    // In the child: only async-signal-safe calls until exec. The streams are
    // first moved above 2 so that none overwrites another.
    const int wanted[3] = {streams.in, streams.out, streams.err};
    int moved[3];
    // Copies land at 10 or above. Example: with in=1 and out=0, a direct dup2(1,0) would overwrite
    // out before dup2(0,1) read it; a negative wanted descriptor leaves that slot closed.
    for (int i = 0; i < 3; ++i) moved[i] = wanted[i] < 0 ? -1 : ::fcntl(wanted[i], F_DUPFD, 10);
    for (int i = 0; i < 3; ++i) {
        if (moved[i] < 0)
            ::close(i);
        else
            ::dup2(moved[i], i);
    }
    // Also closes the copies at 10 and above: F_DUPFD does not set close-on-exec, so they would
    // otherwise survive exec.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    // An ignored SIGPIPE survives exec, so the runner then sees EPIPE write errors instead of
    // being killed.
    struct sigaction sa {};
    sa.sa_handler = streams.ignore_sigpipe ? SIG_IGN : SIG_DFL;
    ::sigaction(SIGPIPE, &sa, nullptr);
    // The signal mask is inherited across fork and exec, so it is cleared to keep the test's
    // blocked signals out of the runner.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The hang guard: SIGALRM's timer survives exec.
    ::alarm(HANG_GUARD_SECONDS);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Returns the exit code, or 128 plus the signal number like a shell, so a child ended by SIGKILL
// gives 137.
int wait_status(pid_t pid, long* max_rss_kb) {
    // The hang guard seen from here: a child that handles SIGALRM itself
    // (orvale-run's --timeout) is not ended by its alarm, so one that has
    // not ended in time is killed.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd pfd{pidfd, POLLIN, 0};
        int ready;
        // The pidfd turns readable when the child exits; an EINTR restarts the wait with the full
        // timeout.
        do ready = ::poll(&pfd, 1, HANG_GUARD_SECONDS * 1000);
        while (ready < 0 && errno == EINTR);
        // A timeout means the child is still running, so it is killed and then reaped below.
        if (ready == 0) ::kill(pid, SIGKILL);
        ::close(pidfd);
    }
    int wstatus = 0;
    rusage usage{};
    // wait4 reaps the child and fills its resource usage; EINTR retries.
    while (::wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    if (max_rss_kb) *max_rss_kb = usage.ru_maxrss;
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// Everything read is appended to seen, so text split across reads is still found; seen may reach
// past the text. Returns false on timeout, end of file or a read error.
bool read_until(int fd, const std::string& text, std::string& seen) {
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(HANG_GUARD_SECONDS);
    // Text already present in seen returns true without reading.
    while (seen.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              give_up - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        // Zero is the timeout; a negative result other than EINTR is an error.
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// stdin comes from call.stdin_path when set, otherwise from a scratch file holding call.input.
RunResult run_runner(const RunSpec& call, const ScratchDir& dir) {
    const std::string in_path = call.stdin_path.empty() ? dir.file("stdin") : call.stdin_path;
    const std::string out_path = dir.file("stdout"), err_path = dir.file("stderr");
    if (call.stdin_path.empty()) write_file(in_path, call.input);

    ChildStreams streams;
    streams.ignore_sigpipe = call.ignore_sigpipe;
    // dup2 clears close-on-exec on descriptors 0 to 2, so only those copies reach the runner; the
    // originals close at exec.
    streams.in = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
    streams.err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int pipe_fds[2] = {-1, -1};
    // Closed leaves out at -1, so the child runs with descriptor 1 closed; /dev/full makes every
    // write fail.
    switch (call.stdout_to) {
    case Stdout::Captured:
        streams.out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        break;
    case Stdout::Closed:
        break;
    case Stdout::DeviceFull:
        streams.out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
    case Stdout::PipeClosedEarly:
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        streams.out = pipe_fds[1];
        break;
    }
    const pid_t pid = start_runner(call.args, streams);
    // The parent's write end of the pipe must be closed too, or the reads below would never see
    // end of file.
    for (int fd : {streams.in, streams.out, streams.err})
        if (fd >= 0) ::close(fd);

    RunResult r;
    if (call.stdout_to == Stdout::PipeClosedEarly) {
        // As `| head -c 10` does: take ten bytes, then go away. The reads
        // end at the latest when the hang guard ends the child.
        std::string seen;
        while (seen.size() < 10) {
            char buffer[10];
            // Asks only for the bytes still missing, so no more than ten are taken in all.
            const ssize_t n = ::read(pipe_fds[0], buffer, 10 - seen.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipe_fds[0]);
        r.out = seen;
    }
    r.status = wait_status(pid);
    // The output file is read after the child has been reaped, so it is complete.
    if (call.stdout_to == Stdout::Captured) r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

// Polls every 5 ms, rereading the whole file each time, until the text appears or the hang guard's
// time is up.
bool file_gets(const std::string& path, const std::string& text) {
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(HANG_GUARD_SECONDS);
    while (read_file(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        // A short nap between looks: the file has no event to wait on.
        ::usleep(5000);
    }
    return true;
}

// args is taken by value so the program path is appended to a copy; every call writes to the same
// prog.bas, overwriting the one before.
RunResult run_program(const ScratchDir& dir, std::vector<std::string> args,
                      const std::string& program, const std::string& input) {
    write_file(dir.file("prog.bas"), program);
    args.push_back(dir.file("prog.bas"));
    RunSpec call;
    call.args = std::move(args);
    call.input = input;
    return run_runner(call, dir);
}

} // namespace orvale::test
