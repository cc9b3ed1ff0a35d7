// orvale-run: runs one BASIC program with the terminal as its host.
#include "interpreter/interpreter.h"
#include "options.h"
#include "terminal_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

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
};

bool write_vars(const char* path, const Variables& variables) {
    std::FILE* f = std::fopen(path, "w");
    if (!f) return false;
    for (int i = 0; i < 26; ++i) std::fprintf(f, "%c=%d\n", 'A' + i, variables.get(i));
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    switch (parse_options(argc, argv, options, error)) {
    case ParseResult::Help:
        std::fputs(usage_text(), stdout);
        return EXIT_FINISHED;
    case ParseResult::Version:
        std::printf("Orvale Simulator %s, interpreter %s\n", SIMULATOR_VERSION,
                    INTERPRETER_VERSION);
        return EXIT_FINISHED;
    case ParseResult::Error:
        std::fprintf(stderr, "orvale-run: %s\n%s", error.c_str(), usage_text());
        return EXIT_USAGE;
    case ParseResult::Run:
        break;
    }

    int input_fd = 0;
    if (!options.input_file.empty()) {
        input_fd = ::open(options.input_file.c_str(), O_RDONLY | O_CLOEXEC);
        if (input_fd < 0) {
            std::fprintf(stderr, "orvale-run: cannot read input file '%s'\n",
                         options.input_file.c_str());
            return EXIT_USAGE;
        }
    }
    auto host = std::make_unique<TerminalHost>(options, input_fd);
    auto interp = std::make_unique<Interpreter>(*host);
    host->attach(*interp);
    if (!interp->load_program_text(options.program.c_str())) {
        std::fprintf(stderr, "orvale-run: cannot read program file '%s'\n",
                     options.program.c_str());
        return EXIT_USAGE;
    }
    if (!options.trace_file.empty() && !host->open_trace(options.trace_file.c_str())) {
        std::fprintf(stderr, "orvale-run: cannot write trace file '%s'\n",
                     options.trace_file.c_str());
        return EXIT_USAGE;
    }

    interp->RunState.store(rsRunning);
    run_with_large_stack([&] { interp->run_program(); });
    host->flush_output();

    int status = EXIT_FINISHED;
    switch (host->run_end()) {
    case RunEnd::Finished:
        if (options.has_expect) {
            std::fprintf(stderr, "Finished without the expected text\n");
            status = EXIT_EXPECT_MISSED;
        }
        break;
    case RunEnd::ExpectMet:
        break;
    case RunEnd::TimedOut:
        std::fprintf(stderr, "Timed out after %g seconds\n", options.timeout_seconds);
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
    }
    if (!options.vcd_file.empty()) {
        std::ofstream vcd(options.vcd_file, std::ios::binary);
        host->board_trace().write_vcd(vcd);
        if (!vcd.flush()) {
            std::fprintf(stderr, "orvale-run: cannot write VCD file '%s'\n",
                         options.vcd_file.c_str());
            if (status == EXIT_FINISHED) status = EXIT_USAGE;
        }
    }
    if (!options.vars_file.empty() && !write_vars(options.vars_file.c_str(), interp->variables)) {
        std::fprintf(stderr, "orvale-run: cannot write variables file '%s'\n",
                     options.vars_file.c_str());
        if (status == EXIT_FINISHED) status = EXIT_USAGE;
    }
    return status;
}
