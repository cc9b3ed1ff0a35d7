/*
 * Turns the command line into an Options value and supplies the usage text printed with usage
 * errors. parse_options walks argv once, left to right. Arguments that do not start with '-', a
 * lone "-", and everything after "--" are PROGRAMs. Each option is matched by name, and options
 * that take a value consume the next argument. A repeated single-value option keeps its last
 * value. After the walk, the checks that span several options run, and options.program is set.
 * shared_arguments extracts the option arguments again, without --scenario and --junit, for main
 * to pass to run_scenario_batch.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace orvale::cli {

// Returns a string literal, so the pointer stays valid for the whole process.
const char* usage_text() {
    return "Usage: orvale-run [OPTIONS] [--] PROGRAM\n"
           "       orvale-run --scenario FILE.yaml [OPTIONS] [--] PROGRAM...\n"
           "Runs a BASIC program with the terminal as its console and input.\n"
           "\n"
           "Options:\n"
           "  --wrap                 wrap console lines at 48 characters, as the workbench does\n"
           "  --continue             resume at once after STOP or a cancelled input\n"
           "  --in N=V               input N (1-4, or 126 for the RX bit) reads V (0 or 1)\n"
           "  --adc1 TEXT            text of the ADC1 field (default 0)\n"
           "  --adc2 TEXT            text of the ADC2 field (default 0)\n"
           "  --trace FILE           write every board operation to FILE\n"
           "  --no-delay             DELAY does not sleep\n"
           "  --vars FILE            write the 26 variables to FILE when the run ends\n"
           "  --max-statements N     stop before statement N+1 runs (N: 0 or more, decimal)\n"
           "  --expect TEXT          succeed as soon as the output contains TEXT\n"
           "  --timeout SECONDS      end the process after SECONDS of wall time (decimal,\n"
           "                         for example 10, 0.5 or 1e3; above 0, at most 1e7)\n"
           "  --vcd FILE             write the lamps and the DAC over time as a VCD file\n"
           "  --input-file FILE      read line and key answers from FILE instead of stdin\n"
           "  --strict               a warning (a program longer than 9999 characters)\n"
           "                         is an error: exit 2 before the run\n"
           "  --fail-text TEXT       fail (exit 5) as soon as the output contains TEXT;\n"
           "                         may be given several times\n"
           "  --scenario FILE        run in the board scenario of the YAML FILE, on simulated\n"
           "                         time; may be given several times, for several PROGRAMs\n"
           "  --statement-time US    simulated microseconds per statement in a scenario\n"
           "                         (1 to 1000000, default 10)\n"
           "  --junit FILE           write a JUnit XML report of the scenarios to FILE\n"
           "  --dap                  debug from an editor: the Debug Adapter Protocol on\n"
           "                         standard input and output (no PROGRAM: launch names it)\n"
           "  --help                 show this text\n"
           "  --version              show the versions\n"
           "  --                     end of the options: the next argument is PROGRAM\n"
           "\n"
           "Exit status: 0 finished, 1 program error, 2 usage error or a file that\n"
           "cannot be read or written, 3 stopped at a pause, 4 statement limit reached,\n"
           "5 finished without the --expect text or a --fail-text seen, 6 timed out,\n"
           "7 a scenario failed, 128+N ended by signal N (SIGINT, SIGTERM, SIGHUP,\n"
           "SIGPIPE; also a closed standard output).\n";
}

namespace {

// What follows each option that takes a value, for the messages.
const char* value_form(const std::string& option) {
    // Only reached for options that take a value. Every option not named here is a file option and
    // is shown with FILE.
    if (option == "--in") return "N=V";
    if (option == "--adc1" || option == "--adc2" || option == "--expect" || option == "--fail-text")
        return "TEXT";
    if (option == "--max-statements") return "N";
    if (option == "--statement-time") return "US";
    if (option == "--timeout") return "SECONDS";
    return "FILE";
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Decimal digits only: no sign, no blanks, no other base.
bool parse_decimal(const char* text, std::int64_t max, std::int64_t& out) {
    // An empty text is refused, so "--in =1" fails instead of reading N as 0.
    if (*text == '\0') return false;
    std::int64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (!is_digit(*p)) return false;
        const int digit = *p - '0';
        // Tests value against (max - digit) / 10 before multiplying. With max 1000, after "100" a
        // final 0 gives 1000 / 10 = 100, which is not above 100, so "1000" passes. A final 1 gives
        // 999 / 10 = 99, so "1001" is refused.
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    // out is written only on success, so the caller's variable keeps its prior value on failure.
    out = value;
    return true;
}

// Decimal seconds: digits with an optional fraction and exponent ("10",
// "0.5", ".5", "1e3", "2.5E-1"). No sign, hexadecimal, infinity or NaN.
bool parse_seconds(const char* text, double& out) {
    const char* p = text;
    bool digits = false;
    while (is_digit(*p)) ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (is_digit(*p)) ++p, digits = true;
    }
    // At least one digit is needed before or after the point, so "." and "e3" are refused while
    // "5." passes.
    if (!digits) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        // An exponent needs digits, so "1e" and "1e+" are refused.
        if (!is_digit(*p)) return false;
        while (is_digit(*p)) ++p;
    }
    // Anything left over, as in "10s" or "-1", refuses the whole text.
    if (*p != '\0') return false;
    errno = 0;
    // The grammar above has already checked the full text, so the end pointer is not needed. An
    // exponent too large, such as "1e999", gives infinity, which isfinite refuses. The upper bound
    // is checked by the caller.
    out = std::strtod(text, nullptr);
    return std::isfinite(out);
}

// The options that take a value.
bool takes_value(const std::string& option) {
    // shared_arguments uses this list to pair each option with the argument after it, so the list
    // has to name every option that parse_options reads a value for.
    static const char* const WITH_VALUE[] = {"--in",
                                             "--adc1",
                                             "--adc2",
                                             "--trace",
                                             "--vars",
                                             "--expect",
                                             "--timeout",
                                             "--vcd",
                                             "--input-file",
                                             "--max-statements",
                                             "--fail-text",
                                             "--scenario",
                                             "--statement-time",
                                             "--junit"};
    for (const char* o : WITH_VALUE)
        if (option == o) return true;
    return false;
}

} // namespace

std::vector<std::string> shared_arguments(int argc, char** argv) {
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break; // only PROGRAMs follow
        // PROGRAM names, a lone "-" and empty arguments are not passed on.
        if (arg.empty() || arg[0] != '-' || arg == "-") continue;
        // parse_options has already refused a value option at the end of argv. The bound check
        // only keeps argv[i + 1] in range.
        const bool value = takes_value(arg) && i + 1 < argc;
        // For "--trace t --scenario s.yaml --wrap p.bas" the result is {"--trace", "t", "--wrap"}.
        // A value starting with '-', as in "--expect -5", stays with its option because i skips
        // past it.
        if (arg != "--scenario" && arg != "--junit") {
            out.push_back(arg);
            if (value) out.push_back(argv[i + 1]);
        }
        if (value) ++i;
    }
    return out;
}

// --help and --version return as soon as they are met, so arguments after them are not checked. A
// bad argument before them still gives Error. On Error, error holds one line without a trailing
// newline.
ParseResult parse_options(int argc, char** argv, Options& options, std::string& error) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advancing i keeps the value from being read as a PROGRAM. With "--in" last on the line,
        // the error reads "option --in needs a value: --in N=V".
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value: " + arg + " " + value_form(arg);
                return false;
            }
            out = argv[++i];
            return true;
        };
        // A file option's value: a name that is not empty.
        auto path = [&](std::string& out) {
            const char* v = nullptr;
            if (!value(v)) return false;
            if (*v == '\0') {
                error = arg + " needs a FILE name that is not empty";
                return false;
            }
            out = v;
            return true;
        };
        const char* v = nullptr;
        // After "--" even "--wrap" is a PROGRAM. An empty argument lands here too and is refused,
        // since it names no file.
        if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
            if (arg.empty()) {
                error = "PROGRAM needs a file name that is not empty";
                return ParseResult::Error;
            }
            options.programs.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--help") {
            return ParseResult::Help;
        } else if (arg == "--version") {
            return ParseResult::Version;
        } else if (arg == "--dap") {
            options.dap = true;
        } else if (arg == "--wrap") {
            options.wrap = true;
        } else if (arg == "--continue") {
            options.resume_pauses = true;
        } else if (arg == "--no-delay") {
            options.no_delay = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--in") {
            if (!value(v)) return ParseResult::Error;
            const char* eq = std::strchr(v, '=');
            std::int64_t n = 0, bit = 0;
            // For "3=1", n is 3 and bit is 1. "5=1" fails the range test, "3" has no '=', and "=1"
            // has an empty N that parse_decimal refuses.
            if (!eq || !parse_decimal(std::string(v, eq).c_str(), 1000, n) ||
                !parse_decimal(eq + 1, 1, bit) || !((n >= 1 && n <= 4) || n == 126)) {
                error = std::string("--in expects N=V with N 1 to 4 or 126 and V 0 or 1, not '") +
                        v + "'";
                return ParseResult::Error;
            }
            // N 126 sets the RX bit. Any other N indexes options.inputs directly, from 1 to 4.
            if (n == 126)
                options.rx_bit = bit == 1;
            else
                options.inputs[n] = bit == 1;
        } else if (arg == "--adc1" || arg == "--adc2") {
            if (!value(v)) return ParseResult::Error;
            // The ADC text is stored as given, even empty. Its content is not checked here.
            options.adc[arg == "--adc2" ? 1 : 0] = v;
        } else if (arg == "--trace") {
            if (!path(options.trace_file)) return ParseResult::Error;
        } else if (arg == "--vars") {
            if (!path(options.vars_file)) return ParseResult::Error;
        } else if (arg == "--vcd") {
            if (!path(options.vcd_file)) return ParseResult::Error;
        } else if (arg == "--junit") {
            if (!path(options.junit_file)) return ParseResult::Error;
        } else if (arg == "--scenario") {
            std::string file;
            // Scenario files accumulate in order, unlike the other file options, which keep only
            // their last value.
            if (!path(file)) return ParseResult::Error;
            options.scenarios.push_back(file);
        } else if (arg == "--fail-text") {
            if (!value(v)) return ParseResult::Error;
            if (*v == '\0') {
                error = "--fail-text needs a text that is not empty";
                return ParseResult::Error;
            }
            options.fail_texts.push_back(v);
        } else if (arg == "--statement-time") {
            std::int64_t n = 0;
            if (!value(v)) return ParseResult::Error;
            // Zero and values above MAX_STATEMENT_TIME_US are both refused with the same message.
            if (!parse_decimal(v, MAX_STATEMENT_TIME_US, n) || n < 1) {
                error = std::string("--statement-time expects whole microseconds from 1 to ") +
                        std::to_string(MAX_STATEMENT_TIME_US) + " in decimal digits, not '" + v +
                        "'";
                return ParseResult::Error;
            }
            options.statement_time_us = n;
        } else if (arg == "--input-file") {
            if (!path(options.input_file)) return ParseResult::Error;
        } else if (arg == "--max-statements") {
            std::int64_t n = 0;
            if (!value(v)) return ParseResult::Error;
            // With INT64_MAX as the bound, any non-negative int64 is accepted, including 0.
            if (!parse_decimal(v, INT64_MAX, n)) {
                error = std::string("--max-statements expects a whole number from 0 to ") +
                        std::to_string(INT64_MAX) + " in decimal digits, not '" + v + "'";
                return ParseResult::Error;
            }
            options.max_statements = n;
        } else if (arg == "--expect") {
            if (!value(v)) return ParseResult::Error;
            if (*v == '\0') {
                error = "--expect needs a text that is not empty";
                return ParseResult::Error;
            }
            options.expect = v;
            // has_expect marks that --expect was given. main uses it to report a run that finishes
            // without the text.
            options.has_expect = true;
        } else if (arg == "--timeout") {
            if (!value(v)) return ParseResult::Error;
            double seconds = 0;
            // Writing !(seconds > 0) refuses 0 and "0.0". "1e3" passes as 1000, and "0.5" as half
            // a second.
            if (!parse_seconds(v, seconds) || !(seconds > 0) || seconds > MAX_TIMEOUT_SECONDS) {
                error = std::string("--timeout expects seconds as a decimal number above 0 and at "
                                    "most 10000000 (for example 10, 0.5 or 1e3), not '") +
                        v + "'";
                return ParseResult::Error;
            }
            options.timeout_seconds = seconds;
        } else {
            // Any other argument beginning with '-' lands here, so a program whose name starts
            // with '-' has to follow "--".
            error = "unknown option " + arg + " (a PROGRAM whose name begins with '-' follows --)";
            return ParseResult::Error;
        }
    }
    // With --dap the PROGRAM checks below are skipped, and options.program is not assigned.
    if (options.dap) {
        if (!options.programs.empty()) {
            error = "--dap takes no PROGRAM: the launch request names it";
            return ParseResult::Error;
        }
        return ParseResult::Run;
    }
    if (options.programs.empty()) {
        error = "no PROGRAM given";
        return ParseResult::Error;
    }
    // Several PROGRAMs are accepted only with at least one --scenario. The message names the first
    // two.
    if (options.programs.size() > 1 && options.scenarios.empty()) {
        error = "more than one PROGRAM given ('" + options.programs[0] + "' and '" +
                options.programs[1] + "'); several run only with --scenario";
        return ParseResult::Error;
    }
    // --junit without --scenario is refused here, so main sees a report file only together with
    // scenarios.
    if (!options.junit_file.empty() && options.scenarios.empty()) {
        error = "--junit reports scenarios: it needs --scenario";
        return ParseResult::Error;
    }
    // programs is not empty at this point, so programs[0] exists. The single-run path in main
    // reads options.program.
    options.program = options.programs[0];
    return ParseResult::Run;
}

} // namespace orvale::cli
