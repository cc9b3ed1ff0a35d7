#pragma once
// Command-line options of orvale-run.
#include "debugger/scenario.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvale::cli {

struct Options {
    std::string program;              // PROGRAM
    bool wrap = false;                // --wrap: the workbench console's 48-character wrap
    bool resume_pauses = false;       // --continue: every pause is resumed at once
    bool no_delay = false;            // --no-delay: DELAY does not sleep
    bool inputs[5] = {};              // --in 1..4=V
    bool rx_bit = false;              // --in 126=V
    std::string adc[2] = {"0", "0"};  // --adc1, --adc2: the ADC fields' texts
    std::string trace_file;           // --trace FILE
    std::string vars_file;            // --vars FILE
    std::int64_t max_statements = -1; // --max-statements N; -1: no limit
    std::string expect;               // --expect TEXT: succeed as soon as the output holds it
    bool has_expect = false;
    double timeout_seconds = -1;         // --timeout SECONDS; negative: none
    std::string vcd_file;                // --vcd FILE: the board trace as VCD
    std::string input_file;              // --input-file FILE: answers instead of stdin
    bool strict = false;                 // --strict: a warning ends the run with exit 2
    std::vector<std::string> fail_texts; // --fail-text TEXT: fail as soon as the output holds one
    std::vector<std::string> scenarios;  // --scenario FILE: board scenarios to run the programs in
    std::vector<std::string> programs;   // every PROGRAM (several only with --scenario)
    std::int64_t statement_time_us =
        DEFAULT_STATEMENT_US; // --statement-time US: simulated cost of a statement
    std::string junit_file;   // --junit FILE: a JUnit XML report of the scenarios
    bool dap = false; // --dap: a debug adapter on stdin/stdout; the program comes with launch
};

inline constexpr std::int64_t MAX_STATEMENT_TIME_US = 1'000'000;

inline constexpr double MAX_TIMEOUT_SECONDS = 1e7;

enum class ParseResult { Run, Help, Version, Error };

// Parses argv; on Error, `error` holds a one-line reason.
ParseResult parse_options(int argc, char** argv, Options& options, std::string& error);

const char* usage_text();

// The arguments of one run of a scenario batch: argv without the PROGRAMs,
// --scenario and --junit (each run gets its own program and scenario).
std::vector<std::string> shared_arguments(int argc, char** argv);

} // namespace orvale::cli
