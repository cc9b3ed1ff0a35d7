// The debugger core's aids, measured.
//
//   debugger_bench             both measurements
//   debugger_bench conditions  the breakpoint conditions only
//   debugger_bench origin      the search for a write only
//   debugger_bench once WORKLOAD none|armed|condition
//                              one run of measurement 1, for a profiler
//
// 1. Breakpoint conditions: each workload (primes, loops, gosub) run through
//    the core, with its passes on a thread of their own as in the workbench,
//    in three ways, the order rotating from round to round: no pause target
//    at all; a plain breakpoint on a line that never runs (every statement
//    then looks at the targets); and a breakpoint whose condition never holds
//    on the workload's busiest line (evaluated at every pass of that line).
//    Printed: the median times and the medians of the per-round ratios.
// 2. "Go back to where this was set" for a variable written once, 10 million
//    statements before the pause (a loop writing another variable in
//    between): the median time of the search and the move, over 7 rounds;
//    once with a loop that does not name the variable (its stretches are
//    passed on their line summaries) and once with one that reads it (every
//    stretch is replayed).
#include "core_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace orvale;
using namespace orvale::coretest;

namespace {

std::string workload(const std::string& name) {
    std::ifstream f(std::string(ORVALE_WORKLOADS_DIR) + "/" + name + ".bas", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The process's CPU time: the pass's thread, and little else (the waiting
// thread looks every 2 ms). Less disturbed than the wall clock on a machine
// that others share.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

enum class Mode { None, Armed, Condition };

struct Workload {
    const char* name;
    int busy_line; // 0-based: the line that runs most often
};
constexpr Workload WORKLOADS[] = {{"primes", 12}, {"loops", 9}, {"gosub", 13}};

double timed_run(const std::string& text, Mode mode, int busy_line) {
    auto c = std::make_unique<Core>();
    c->core.set_recording(false); // the condition's cost, not the history's
    c->load(text);
    if (mode == Mode::Armed) c->core.targets().set_breakpoint(PauseTargets::MAX_LINES - 1, true);
    if (mode == Mode::Condition)
        c->core.targets().set_breakpoint_options(busy_line, {"A=1", 0, ""});
    const double t0 = cpu_seconds();
    c->core.run();
    while (c->host.pass_alive()) {
        if (c->core.paused()) {
            std::fprintf(stderr, "debugger_bench: the run paused\n");
            std::exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double t = cpu_seconds() - t0;
    c->core.close();
    return t;
}

void conditions() {
    std::printf("1. A breakpoint condition that never holds (CPU seconds, median of 7 rounds)\n");
    std::printf("   %-8s %9s %9s %9s %14s %14s\n", "workload", "none", "armed", "condition",
                "cond/none", "cond/armed");
    for (const Workload& w : WORKLOADS) {
        const std::string text = workload(w.name);
        std::vector<double> t[3], over_none, over_armed;
        for (int round = 0; round < 7; ++round) {
            double r[3];
            for (int k = 0; k < 3; ++k) {
                const int m = (round + k) % 3;
                r[m] = timed_run(text, static_cast<Mode>(m), w.busy_line);
                t[m].push_back(r[m]);
            }
            over_none.push_back(r[2] / r[0]);
            over_armed.push_back(r[2] / r[1]);
        }
        std::printf("   %-8s %9.3f %9.3f %9.3f %13.3fx %13.3fx\n", w.name, median(t[0]),
                    median(t[1]), median(t[2]), median(over_none), median(over_armed));
    }
}

// `body`: the loop's statement. "B=I" names no A, so every stretch of the
// loop is passed on its line summary; "B=A+I" names A on a line of every
// stretch, so each is replayed statement by statement (the worst case).
void origin(const char* body) {
    // A is written once; then 1000 x 5000 passes of the body and NEXT.
    const std::string text = std::string("A=5\r\nFOR K=1 TO 1000\r\nFOR I=1 TO 5000\r\n") + body +
                             "\r\nNEXT\r\nNEXT\r\nSTOP\r\nEND\r\n";
    Core c;
    c.load(text);
    c.core.run();
    if (!c.wait_paused()) {
        std::fprintf(stderr, "debugger_bench: the run did not pause at STOP\n");
        std::exit(1);
    }
    const std::int64_t end = c.core.position();
    std::vector<double> times;
    std::int64_t back = 0;
    for (int round = 0; round < 7; ++round) {
        if (c.core.position() != end) c.core.seek(end);
        const double t0 = now_seconds();
        const Debugger::Origin o = c.core.go_to_origin(DataTarget::variable(0));
        times.push_back(now_seconds() - t0);
        if (o.outcome != Debugger::Origin::Outcome::Found || o.line != 0) {
            std::fprintf(stderr, "debugger_bench: the write was not found\n");
            std::exit(1);
        }
        back = end - o.position;
    }
    std::printf("2. Go back to where A was set, loop body %s: %lld statements back, %zu "
                "checkpoints\n",
                body, static_cast<long long>(back), c.core.history().checkpoint_count());
    std::printf("   median %.3f s, fastest %.3f s, slowest %.3f s (7 rounds, wall clock)\n",
                median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
    c.core.close();
}

} // namespace

int main(int argc, char** argv) {
    const std::string part = argc > 1 ? argv[1] : "";
    if (part == "once" && argc == 4) {
        const std::string name = argv[2], mode = argv[3];
        const Mode m = mode == "armed"       ? Mode::Armed
                       : mode == "condition" ? Mode::Condition
                                             : Mode::None;
        for (const Workload& w : WORKLOADS)
            if (name == w.name) {
                std::printf("%.3f s\n", timed_run(workload(name), m, w.busy_line));
                return 0;
            }
        std::fprintf(stderr, "debugger_bench: no workload %s\n", name.c_str());
        return 2;
    }
    if (part.empty() || part == "conditions") conditions();
    if (part.empty() || part == "origin") {
        origin("B=I");
        origin("B=A+I");
    }
    return 0;
}
