// The interpreter's own time on a workload, measured inside the process:
// the program is loaded, then run_program is timed alone (no process
// start-up, no module instantiation). Built natively and to WebAssembly from
// this one file, so the two figures compare the same work:
//   inprocess PROGRAM [RUNS]  ->  one line per run: "<milliseconds> <output bytes>"
// The host is the runner's in spirit: output counted, pause points passed
// quietly in stretches; in WebAssembly the host also yields to the event
// loop every few milliseconds, as the page's worker does, so the cost of the
// asynchronous pause is part of the figure.
#include "interpreter/interpreter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// clang-format off
EM_ASYNC_JS(void, js_yield, (), { await new Promise((resolve) => setTimeout(resolve, 0)); });
// clang-format on
#endif

using namespace orvale;

namespace {

using Clock = std::chrono::steady_clock;

class BenchHost final : public Host {
public:
    long long output_bytes = 0;
    int console_write(const char* text) override {
        int count = 0;
        for (const char* p = text; *p; ++p) {
            ++output_bytes;
            if (*p != '\r' && *p != '\n') ++count;
        }
        return count;
    }
    const char* request_line_input() override { return "0"; }
    int request_key_input() override { return '0'; }
    void pause_point(Interpreter& interp) override {
#ifdef __EMSCRIPTEN__
        const auto now = Clock::now();
        if (now - last_yield_ > std::chrono::milliseconds(8)) {
            js_yield();
            last_yield_ = Clock::now();
        }
#endif
        interp.allow_quiet_pause_points(2048);
    }
    void program_finished(Interpreter&) override {}
    void error_reported(Interpreter&) override {}
    void clear_variables(Variables& values) override {
        for (int i = 0; i < 26; ++i) values.set(i, 0);
    }
    void show_variables(const Variables&) override {}
    void show_current_line(int) override {}
    void output_on(int) override {}
    void output_off(int) override {}
    void select_adc(int) override {}
    int read_adc(int) override {
        return 0;
    }
    void write_dac(int) override {}
    bool read_input(std::int8_t) override {
        return false;
    }
    void delay(int) override {}

private:
    Clock::time_point last_yield_ = Clock::now();
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: inprocess PROGRAM [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    auto host = std::make_unique<BenchHost>();
    auto interp = std::make_unique<Interpreter>(*host);
    if (!interp->load_program_text(argv[1])) {
        std::fprintf(stderr, "inprocess: cannot read %s\n", argv[1]);
        return 2;
    }
    for (int i = 0; i < runs; ++i) {
        host->output_bytes = 0;
        interp->RunState.store(rsRunning);
        const auto start = Clock::now();
        run_with_large_stack([&] { interp->run_program(); });
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::printf("%.1f %lld\n", ms, host->output_bytes);
        std::fflush(stdout);
    }
    return interp->LastError.load() >= 0 ? 1 : 0;
}
