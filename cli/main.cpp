// orvale-run: runs one BASIC program with the terminal as its host.
#include "dap.h"
#include "file_identity.h"
#include "debugger/debugger.h"
#include "debugger/scenario_file.h"
#include "debugger/scenario_run.h"
#include "interpreter/interpreter.h"
#include "interpreter/program_limit.h"
#include "options.h"
#include "output_file.h"
#include "run_signals.h"
#include "scenario_batch.h"
#include "terminal_host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace orvale;
using namespace orvale::cli;

namespace {

enum ExitStatus {
    EXIT_FINISHED = 0,
    EXIT_ERROR = 1,
    EXIT_USAGE = 2,
    EXIT_STOPPED = 3,
    EXIT_LIMIT = 4,
    EXIT_EXPECT_MISSED = 5,
    EXIT_TIMEOUT = 6,
    EXIT_SCENARIO_FAILED = 7,
};

void message(const std::string& text) {
    const std::string line = "orvale-run: " + text + "\n";
    std::fputs(line.c_str(), stderr);
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// Descriptors 0, 1 and 2 that are closed get /dev/null opened the wrong way
// round: a file opened later cannot take their place (so the console never
// lands in the trace file), and using them fails with EBADF, which is
// reported like any other failed read or write.
void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int got = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (got >= 0 && got != fd) {
            ::dup2(got, fd);
            ::close(got);
        }
    }
}

// Writes the --help or --version text; a standard output that takes no
// writes is an error too.
int print_text(const std::string& text) {
    OutputFile out("standard output");
    out.use(1);
    out.buffer() = text;
    if (out.flush()) return EXIT_FINISHED;
    if (out.error() == EPIPE) run_signals::raise_default(SIGPIPE);
    message("cannot write standard output: " + std::string(std::strerror(out.error())));
    return EXIT_USAGE;
}

// The outputs, each checked against the program, the input file and the
// outputs before it. False (with the message printed) on a clash.
bool outputs_overwrite_nothing(const Options& options) {
    struct Named {
        const char* option;
        const std::string* path;
    };
    const Named inputs[] = {{"PROGRAM", &options.program}, {"--input-file", &options.input_file}};
    const Named outputs[] = {{"--vars", &options.vars_file},
                             {"--trace", &options.trace_file},
                             {"--vcd", &options.vcd_file}};
    std::vector<std::pair<Named, FileIdentity>> seen;
    for (const Named& in : inputs)
        if (!in.path->empty()) seen.push_back({in, identify_file(*in.path)});
    const std::size_t input_count = seen.size();
    for (const Named& out : outputs) {
        if (out.path->empty()) continue;
        const FileIdentity id = identify_file(*out.path);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (!same_regular_file(id, seen[i].second)) continue;
            const Named& other = seen[i].first;
            if (i < input_count)
                message(std::string(out.option) + " " + quoted(*out.path) + " is the " +
                        (other.option[0] == 'P' ? "program file" : "--input-file") + " " +
                        quoted(*other.path) + "; it is not overwritten");
            else
                message(std::string(other.option) + " " + quoted(*other.path) + " and " +
                        out.option + " " + quoted(*out.path) + " name the same file");
            return false;
        }
        seen.push_back({out, id});
    }
    return true;
}

// Reads the program's first PROG_SIZE + 1 bytes, enough to tell whether it
// is cut. False (with errno) when the file cannot be read.
bool read_program(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    text.resize(PROG_SIZE + 1);
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return true;
}

bool write_vars(int fd, const Variables& variables, int& error) {
    std::string text;
    for (int i = 0; i < 26; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%c=%d\n", 'A' + i, variables.get(i));
        text += line;
    }
    OutputFile out("");
    out.use(fd);
    out.buffer() = text;
    const bool ok = out.flush() && ::close(fd) == 0;
    if (!ok) error = out.error() ? out.error() : errno;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    hold_standard_descriptors();
    Options options;
    std::string error;
    switch (parse_options(argc, argv, options, error)) {
    case ParseResult::Help:
        return print_text(usage_text());
    case ParseResult::Version:
        return print_text(std::string("Orvale Simulator ") + SIMULATOR_VERSION + ", interpreter " +
                          INTERPRETER_VERSION + "\n");
    case ParseResult::Error:
        std::fprintf(stderr, "orvale-run: %s\n%s", error.c_str(), usage_text());
        return EXIT_USAGE;
    case ParseResult::Run:
        break;
    }
    if (options.dap) {
#ifdef __EMSCRIPTEN__
        // The adapter's reader and pass need threads, which the runner
        // under node has not.
        message("--dap is not available in this build of the runner");
        return EXIT_USAGE;
#else
        // A client that goes away must not end the adapter by a signal.
        ::signal(SIGPIPE, SIG_IGN);
        return serve_dap(0, 1);
#endif
    }

    // Every scenario is read, and refused with its line, before anything runs.
    std::vector<Scenario> scenarios;
    for (const std::string& path : options.scenarios) {
        Scenario scenario;
        ScenarioError refused;
        if (!load_scenario(path, scenario, refused)) {
            message(refused.text());
            return EXIT_USAGE;
        }
        scenarios.push_back(std::move(scenario));
    }
    const std::size_t pairs = options.programs.size() * scenarios.size();
    if (pairs > 1 || !options.junit_file.empty()) {
        for (auto [option, path] :
             {std::pair{"--vars", &options.vars_file}, std::pair{"--trace", &options.trace_file},
              std::pair{"--vcd", &options.vcd_file}}) {
            if (path->empty() || pairs == 1) continue;
            std::fprintf(stderr,
                         "orvale-run: %s names one file: it cannot be given for several "
                         "programs or scenarios\n%s",
                         option, usage_text());
            return EXIT_USAGE;
        }
        return run_scenario_batch(shared_arguments(argc, argv), options, scenarios);
    }

    // The timeout runs from here: opening a FIFO or reading a slow program
    // file counts too.
    char timed_out_text[96];
    std::snprintf(timed_out_text, sizeof timed_out_text, "Timed out after %g seconds\n",
                  options.timeout_seconds);
    run_signals::install(options.timeout_seconds, timed_out_text);
    struct StopTimerAtExit {
        ~StopTimerAtExit() { run_signals::stop_timer(); }
    } stop_timer_at_exit;

    if (!outputs_overwrite_nothing(options)) return EXIT_USAGE;

    std::string program;
    if (!read_program(options.program, program)) {
        message("cannot read program file " + quoted(options.program) + ": " +
                std::strerror(errno));
        return EXIT_USAGE;
    }
    if (const ProgramCut cut = program_cut(program.data(), program.size()); cut.cut) {
        message(std::string(options.strict ? "error" : "warning") + ": " + quoted(options.program) +
                " is longer than " + std::to_string(PROG_SIZE) + " characters: only the first " +
                std::to_string(PROG_SIZE) + " characters run; the cut falls in line " +
                std::to_string(cut.line));
        if (options.strict) return EXIT_USAGE;
    }

    int input_fd = 0;
    std::string input_name = "standard input";
    if (!options.input_file.empty()) {
        input_name = "input file " + quoted(options.input_file);
        input_fd = ::open(options.input_file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (input_fd >= 0 && ::fstat(input_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(input_fd);
            input_fd = -1;
            errno = EISDIR;
        }
        if (input_fd < 0) {
            message("cannot read " + input_name + ": " + std::strerror(errno));
            return EXIT_USAGE;
        }
    }

    auto host = std::make_unique<TerminalHost>(options, input_fd, input_name);
    // The terminal is the core's board, its host and its view.
    // Nothing here goes back in time: no history between the two.
    auto core = std::make_unique<Debugger>(*host, *host, *host, false);
    host->attach(*core);
    core->load_program(program.data(), program.size());
    Interpreter* interp = &core->interpreter();

    for (auto [file, path] : {std::pair{&host->trace_file(), &options.trace_file},
                              std::pair{&host->vcd_file(), &options.vcd_file}}) {
        if (path->empty() || file->open(path->c_str())) continue;
        message("cannot write " + file->what() + ": " + std::strerror(file->error()));
        return EXIT_USAGE;
    }
    int vars_fd = -1;
    if (!options.vars_file.empty()) {
        vars_fd = ::open(options.vars_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (vars_fd < 0) {
            message("cannot write variables file " + quoted(options.vars_file) + ": " +
                    std::strerror(errno));
            return EXIT_USAGE;
        }
    }
    host->begin_vcd();

    // The scenario drives the board on its simulated clock; what its file
    // does not set keeps the options' values.
    std::optional<ScenarioRun> scenario;
    if (!scenarios.empty()) {
        ScenarioRun::BoardStart start;
        for (int i = 1; i <= 4; ++i) start.inputs[i] = options.inputs[i];
        start.rx_bit = options.rx_bit;
        start.adc[0] = options.adc[0];
        start.adc[1] = options.adc[1];
        scenario.emplace(scenarios.front(), &interp->variables, start);
        host->use_scenario(*scenario, options.statement_time_us);
    }

    interp->RunState.store(rsReset);
    run_signals::enter_run(&interp->RunState);
    core->run(); // returns when the run has ended

    const RunEnd end = host->run_end();
    const bool broken_pipe = end == RunEnd::BrokenPipe;
    int status = EXIT_FINISHED;
    switch (end) {
    case RunEnd::Finished:
        if (options.has_expect) {
            std::fprintf(stderr, "Finished without the expected text\n");
            status = EXIT_EXPECT_MISSED;
        }
        break;
    case RunEnd::ExpectMet:
        break;
    case RunEnd::TimedOut:
        std::fputs(timed_out_text, stderr);
        status = EXIT_TIMEOUT;
        break;
    case RunEnd::Error: {
        char text[128];
        std::fprintf(stderr, "%s\n",
                     format_error_text(text, sizeof text, interp->LastError.load(),
                                       interp->ErrorLine.load()));
        status = EXIT_ERROR;
        break;
    }
    case RunEnd::Stopped:
        std::fprintf(stderr, "Stopped in line %d\n", host->stopped_line());
        status = EXIT_STOPPED;
        break;
    case RunEnd::StatementLimit:
        std::fprintf(stderr, "Statement limit reached\n");
        status = EXIT_LIMIT;
        break;
    case RunEnd::Signal:
    case RunEnd::BrokenPipe:
        break;
    case RunEnd::WriteFailed:
        message("cannot write " + host->failed_output()->what() + ": " +
                std::strerror(host->failed_output()->error()));
        status = EXIT_USAGE;
        break;
    case RunEnd::InputFailed:
        message("cannot read " + host->input_name() + ": " + std::strerror(host->input_error()));
        status = EXIT_USAGE;
        break;
    case RunEnd::FailText:
        std::fprintf(stderr, "Failed: the output contains '%s'\n", host->fail_text().c_str());
        status = EXIT_EXPECT_MISSED;
        break;
    case RunEnd::Scenario:
        break;
    }

    // In a scenario, how the run ended is one more thing the steps check:
    // the scenario's verdict is the status.
    if (scenario && (end == RunEnd::Finished || end == RunEnd::Error || end == RunEnd::Stopped ||
                     end == RunEnd::Scenario)) {
        if (end == RunEnd::Finished) scenario->ended(EndStatus::Finished, "finished");
        if (end == RunEnd::Error) {
            char text[128];
            scenario->ended(EndStatus::Error,
                            format_error_text(text, sizeof text, interp->LastError.load(),
                                              interp->ErrorLine.load()));
        }
        if (end == RunEnd::Stopped)
            scenario->ended(EndStatus::Stopped,
                            "stopped in line " + std::to_string(host->stopped_line()));
        if (scenario->verdict() == ScenarioRun::Verdict::Passed) {
            status = EXIT_FINISHED;
        } else {
            std::fputs(scenario->failure_text().c_str(), stderr);
            status = EXIT_SCENARIO_FAILED;
        }
    }

    // What the outputs hold is written and closed however the run ended;
    // a write that fails now fails a run that had succeeded.
    if (OutputFile* failed = host->finish_outputs(!broken_pipe)) {
        if (failed->what() == "standard output" && failed->error() == EPIPE) {
            run_signals::raise_default(SIGPIPE);
        }
        // EINTR: the write blocked (a reader that does not read) and was
        // given up because a signal or the timeout is ending the process.
        message("cannot write " + failed->what() + ": " +
                (failed->error() == EINTR ? std::string("it blocked while the run was ending")
                                          : std::string(std::strerror(failed->error()))));
        if (status == EXIT_FINISHED) status = EXIT_USAGE;
    }
    int vars_error = 0;
    if (vars_fd >= 0 && !write_vars(vars_fd, interp->variables, vars_error)) {
        message("cannot write variables file " + quoted(options.vars_file) + ": " +
                std::strerror(vars_error));
        if (status == EXIT_FINISHED) status = EXIT_USAGE;
    }

    const int sig = run_signals::ending();
    if (broken_pipe) run_signals::raise_default(SIGPIPE);
    if (sig != 0 && sig != SIGALRM) {
        if (sig != SIGPIPE)
            std::fprintf(stderr, "orvale-run: %s in line %d\n", strsignal(sig),
                         interp->current_line() + 1);
        run_signals::raise_default(sig);
        return 128 + sig;
    }
    return status;
}
