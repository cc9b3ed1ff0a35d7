#pragma once
// Runs the orvale-run executable as a child process, the way a shell or a CI
// script does, and collects what it left behind. Every child carries a hang
// guard: one still running after HANG_GUARD_SECONDS is killed (by its alarm,
// status 142, or by wait_status, status 137) instead of a test that never
// ends.
#include <sys/types.h>

#include <string>
#include <vector>

namespace orvale::test {

inline constexpr int HANG_GUARD_SECONDS = 120;

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// A directory of its own for one test's files, removed with its contents.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The descriptors the child gets as its standard streams; -1 leaves that
// stream closed.
struct ChildStreams {
    int in = -1, out = -1, err = -1;
    bool ignore_sigpipe = false;  // start with SIGPIPE ignored, as some CI shells do
    bool controlling_tty = false; // a new session whose terminal is `in`
};

// The runner under test: this build's orvale-run, or another build of it
// named by ORVALE_RUN_UNDER_TEST (the WebAssembly runner under node, web/).
const char* runner_under_test();
// False when ORVALE_RUN_WITHOUT_FIFOS=1: the runner under test does not read
// FIFOs, so the tests that need one skip that part.
bool fifos_supported();

// Starts orvale-run with the arguments; returns the child's process id.
pid_t start_runner(const std::vector<std::string>& args, const ChildStreams& streams);
// Waits for the child: its exit status, or 128 + the signal that ended it.
// `max_rss_kb`, when given, receives the child's peak resident memory.
int wait_status(pid_t pid, long* max_rss_kb = nullptr);

struct RunResult {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

// Where the child's standard output goes.
enum class Stdout {
    Captured,        // a file, read back into RunResult::out
    Closed,          // descriptor 1 closed
    DeviceFull,      // /dev/full: every write fails with ENOSPC
    PipeClosedEarly, // a pipe whose reader takes the first bytes, then closes
};

struct RunSpec {
    std::vector<std::string> args;
    std::string input;      // standard input's bytes
    std::string stdin_path; // a file to use as stdin instead (a directory, a FIFO)
    Stdout stdout_to = Stdout::Captured;
    bool ignore_sigpipe = false;
};

// Runs orvale-run to its end; stdin, stdout and stderr are files in `dir`.
RunResult run_runner(const RunSpec& call, const ScratchDir& dir);

// Writes `program` to prog.bas in `dir` and runs orvale-run on it, the
// program file as the last argument, `input` on stdin.
RunResult run_program(const ScratchDir& dir, std::vector<std::string> args,
                      const std::string& program, const std::string& input = "");

// Reads from `fd` until `text` has arrived (true) or the descriptor ends or
// the hang guard's time has passed (false). What was read is appended to
// `seen`.
bool read_until(int fd, const std::string& text, std::string& seen);

// Waits until the file at `path` holds `text` (true), or the hang guard's
// time has passed (false).
bool file_gets(const std::string& path, const std::string& text);

} // namespace orvale::test
