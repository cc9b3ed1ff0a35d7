#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvale::cli {

const char* usage_text() {
    return "Usage: orvale-run [OPTIONS] PROGRAM\n"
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
           "  --max-statements N     stop before statement N+1 runs\n"
           "  --expect TEXT          succeed as soon as the output contains TEXT\n"
           "  --timeout SECONDS      end the run after SECONDS of wall time\n"
           "  --vcd FILE             write the lamps and the DAC over time as a VCD file\n"
           "  --input-file FILE      read line and key answers from FILE instead of stdin\n"
           "  --help                 show this text\n"
           "  --version              show the versions\n"
           "\n"
           "Exit status: 0 finished, 1 program error, 2 usage or file error,\n"
           "3 stopped at a pause, 4 statement limit reached, 5 finished without the\n"
           "--expect text, 6 timed out.\n";
}

namespace {
bool parse_integer(const char* text, long long& out) {
    if (*text == '\0') return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return errno == 0 && *end == '\0';
}
} // namespace

ParseResult parse_options(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--help") return ParseResult::Help;
        if (arg == "--version") return ParseResult::Version;
        if (arg == "--wrap") {
            options.wrap = true;
        } else if (arg == "--continue") {
            options.resume_pauses = true;
        } else if (arg == "--no-delay") {
            options.no_delay = true;
        } else if (arg == "--in") {
            if (!value(v)) return ParseResult::Error;
            const char* eq = std::strchr(v, '=');
            long long n = 0, bit = 0;
            if (!eq || !parse_integer(std::string(v, eq).c_str(), n) ||
                !parse_integer(eq + 1, bit) || (bit != 0 && bit != 1) ||
                !((n >= 1 && n <= 4) || n == 126)) {
                error = std::string("--in expects N=V with N 1 to 4 or 126 and V 0 or 1, not '") +
                        v + "'";
                return ParseResult::Error;
            }
            if (n == 126)
                options.rx_bit = bit == 1;
            else
                options.inputs[n] = bit == 1;
        } else if (arg == "--adc1" || arg == "--adc2") {
            if (!value(v)) return ParseResult::Error;
            options.adc[arg == "--adc2" ? 1 : 0] = v;
        } else if (arg == "--trace") {
            if (!value(v)) return ParseResult::Error;
            options.trace_file = v;
        } else if (arg == "--vars") {
            if (!value(v)) return ParseResult::Error;
            options.vars_file = v;
        } else if (arg == "--max-statements") {
            long long n = 0;
            if (!value(v)) return ParseResult::Error;
            if (!parse_integer(v, n) || n < 0) {
                error =
                    std::string("--max-statements expects a number of 0 or more, not '") + v + "'";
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
            options.has_expect = true;
        } else if (arg == "--timeout") {
            if (!value(v)) return ParseResult::Error;
            char* end = nullptr;
            errno = 0;
            const double seconds = std::strtod(v, &end);
            if (errno != 0 || end == v || *end != '\0' || !(seconds > 0) || seconds > 1e7) {
                error =
                    std::string("--timeout expects a number of seconds above 0, not '") + v + "'";
                return ParseResult::Error;
            }
            options.timeout_seconds = seconds;
        } else if (arg == "--vcd") {
            if (!value(v)) return ParseResult::Error;
            options.vcd_file = v;
        } else if (arg == "--input-file") {
            if (!value(v)) return ParseResult::Error;
            options.input_file = v;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return ParseResult::Error;
        } else if (options.program.empty()) {
            options.program = arg;
        } else {
            error = "more than one PROGRAM given";
            return ParseResult::Error;
        }
    }
    if (options.program.empty()) {
        error = "no PROGRAM given";
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

} // namespace orvale::cli
