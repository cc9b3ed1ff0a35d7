// Going back in time, measured.
//
//   history_bench              all figures below
//   history_bench run on|off|bare W
//                              one run of workload W (primes, loops, gosub)
//                              with recording on, off, or no history at
//                              all, for instruction counts:
//                              valgrind --tool=callgrind history_bench run on primes
//
// 1. Recording overhead: each workload run with recording on and off in
//    pairs, the order alternating, timed by the process's CPU time (the
//    machine's speed drifts too much for single timings); the median of the
//    pairs' ratios. The host lets 1000 pause points pass quietly, as the
//    workbench does when no breakpoint is set.
// 2. Memory per million statements of history, with the default checkpoints.
// 3. Time to reach a point 10 million statements back: seek (the history
//    bar, Step back many times) and reverse continue (a breakpoint on a line
//    last run 10 million statements back), the first search and a repeated
//    one (which uses the line summaries the first left behind).
// 4. Reverse continue with a breakpoint set after a long recording (600
//    million statements, no breakpoint while recording): on a line that
//    never ran, on the first line (run once, at the start) and on a line of
//    the loop; then the same search in 30 ms slices, as the window runs it,
//    with the longest slice (how long the window would not answer).
//    history_bench reverse [millions]   only this part
#include "debugger/history.h"
#include "interpreter/interpreter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace orvale;

namespace {

// A host that answers at once, prints nowhere and lets the statements pass
// between its pause point calls quietly.
class QuietHost : public Host {
public:
    int console_write(const char* text) override {
        int n = 0;
        for (const char* p = text; *p; ++p) n += *p != '\r' && *p != '\n';
        return n;
    }
    const char* request_line_input() override { return "1"; }
    int request_key_input() override { return 49; }
    // 1000: as the workbench with no breakpoint set; 0: a call at every
    // statement, as with breakpoints set.
    std::int64_t quiet = 1000;
    void pause_point(Interpreter& in) override { in.allow_quiet_pause_points(quiet); }
    void program_finished(Interpreter&) override {}
    void error_reported(Interpreter&) override {}
    void clear_variables(Variables& v) override {
        for (int i = 0; i < 26; ++i) v.set(i, 0);
    }
    void show_variables(const Variables&) override {}
    void show_current_line(int) override {}
    void output_on(int) override {}
    void output_off(int) override {}
    void select_adc(int) override {}
    int read_adc(int) override { return ++adc_ / 1000; }
    void write_dac(int) override {}
    bool read_input(std::int8_t n) override { return (++reads_ / 5000 + n) % 2 == 0; }
    void delay(int) override {}

private:
    int adc_ = 0;
    long reads_ = 0;
};

struct Rig {
    QuietHost host;
    History history{host};
    Interpreter interp{history};
    explicit Rig(const std::string& program, bool recording, std::int64_t quiet = 1000) {
        host.quiet = quiet;
        history.attach(interp);
        history.set_recording(recording);
        interp.load_program_bytes(program.data(), program.size());
    }
    void run() {
        interp.RunState.store(rsRunning);
        run_with_large_stack([this] { interp.run_program(); });
    }
};

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string workload(const std::string& name) {
    return read_file(std::string(ORVALE_WORKLOADS_DIR) + "/" + name + ".bas");
}

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The interpreter on the host itself, without a history in between.
struct BareRig {
    QuietHost host;
    Interpreter interp{host};
    explicit BareRig(const std::string& program) {
        interp.load_program_bytes(program.data(), program.size());
    }
    void run() {
        interp.RunState.store(rsRunning);
        run_with_large_stack([this] { interp.run_program(); });
    }
};

enum class Mode { Bare, Off, On };

double timed_run(const std::string& program, Mode mode) {
    if (mode == Mode::Bare) {
        BareRig rig(program);
        const double t0 = cpu_seconds();
        rig.run();
        return cpu_seconds() - t0;
    }
    Rig rig(program, mode == Mode::On);
    const double t0 = cpu_seconds();
    rig.run();
    return cpu_seconds() - t0;
}

void overhead() {
    std::printf("1. Recording overhead (CPU time; no history, recording off, recording on, "
                "in rotating order)\n");
    std::printf("   %-8s %6s %9s %9s %9s %12s %12s\n", "workload", "rounds", "bare (s)", "off (s)",
                "on (s)", "on/bare med", "on/off med");
    for (const char* name : {"primes", "loops", "gosub"}) {
        const std::string program = workload(name);
        std::vector<double> t[3], on_bare, on_off;
        const int rounds = 9;
        for (int i = 0; i < rounds; ++i) {
            double round[3];
            for (int j = 0; j < 3; ++j) {
                const int m = (i + j) % 3;
                round[m] = timed_run(program, static_cast<Mode>(m));
                t[m].push_back(round[m]);
            }
            on_bare.push_back(round[2] / round[0]);
            on_off.push_back(round[2] / round[1]);
        }
        std::printf("   %-8s %6d %9.3f %9.3f %9.3f %11.3fx %11.3fx\n", name, rounds, median(t[0]),
                    median(t[1]), median(t[2]), median(on_bare), median(on_off));
    }
}

void memory() {
    std::printf("\n2. Memory of the history (default checkpoints: every 2^20 statements or "
                "5 ms of CPU)\n");
    std::printf("   %-8s %12s %12s %10s %14s\n", "workload", "statements", "checkpoints", "bytes",
                "bytes/million");
    const std::string polling = "FOR K=1 TO 400\r\nFOR I=1 TO 5000\r\n"
                                "TSTB A,1 TSTB B,2 ADC C\r\nNEXT\r\nNEXT\r\n";
    for (const char* name : {"primes", "loops", "gosub", "polling"}) {
        const std::string program = std::strcmp(name, "polling") == 0 ? polling : workload(name);
        Rig rig(program, true);
        rig.run();
        const double statements = static_cast<double>(rig.history.last());
        std::printf("   %-8s %12.0f %12zu %10zu %14.0f\n", name, statements,
                    rig.history.checkpoint_count(), rig.history.memory_used(),
                    static_cast<double>(rig.history.memory_used()) / (statements / 1e6));
    }
    std::printf("   (polling: 3 input reads per statement group, inputs changing every 5000 reads, "
                "the ADC every 1000)\n");
}

void going_back() {
    std::printf("\n3. Reaching a point 10 million statements back\n");
    const std::string program = workload("primes");
    Rig rig(program, true);
    rig.run();
    const std::int64_t last = rig.history.last();
    std::printf("   primes recorded: statements %lld, checkpoints %zu\n",
                static_cast<long long>(last), rig.history.checkpoint_count());

    // Seek: the point exactly 10 million back, a step back from the end, and
    // points spread over the last 10 million.
    auto time_seek = [&](std::int64_t position, double& wall, double& cpu) {
        const double w0 = wall_seconds(), c0 = cpu_seconds();
        const History::Moment m = rig.history.seek(position);
        wall = wall_seconds() - w0;
        cpu = cpu_seconds() - c0;
        if (!m.ok()) std::printf("   seek %lld failed\n", static_cast<long long>(position));
    };
    double wall, cpu;
    time_seek(last - 10000000, wall, cpu);
    std::printf("   seek to 10,000,000 back:            %7.1f ms wall, %7.1f ms CPU\n", wall * 1e3,
                cpu * 1e3);
    time_seek(last - 1, wall, cpu);
    std::printf("   step back from the last statement:  %7.1f ms wall, %7.1f ms CPU\n", wall * 1e3,
                cpu * 1e3);
    std::vector<double> walls, cpus;
    for (int i = 0; i < 50; ++i) {
        time_seek(last - 1 - (static_cast<std::int64_t>(i) * 7919 * 25253) % 10000000, wall, cpu);
        walls.push_back(wall);
        cpus.push_back(cpu);
    }
    std::printf("   50 points in the last 10,000,000:   median %5.1f ms, max %5.1f ms wall; "
                "max %5.1f ms CPU\n",
                median(walls) * 1e3, *std::max_element(walls.begin(), walls.end()) * 1e3,
                *std::max_element(cpus.begin(), cpus.end()) * 1e3);

    // Reverse continue: a breakpoint on a line last run about 10 million
    // statements before the end. Recorded with no breakpoint set (the host
    // lets 1000 statements pass quietly) and with breakpoints set (the host
    // is called at every statement); either way recording takes the line
    // summaries, and a search replays only the stretches that hold the line.
    const std::string marker = "M=0\r\nFOR R=1 TO 2\r\nM=M+1\r\nFOR I=1 TO 30000\r\n"
                               "FOR J=1 TO 166\r\nA=A+1\r\nNEXT\r\nNEXT\r\nNEXT\r\n";
    const int line[] = {2}; // M=M+1
    for (std::int64_t quiet : {1000, 0}) {
        Rig back(marker, true, quiet);
        const double r0 = cpu_seconds();
        back.run();
        const double record_cpu = cpu_seconds() - r0;
        const std::int64_t end = back.history.end_position();
        std::printf("   recorded %s (%.0f ms CPU):\n",
                    quiet ? "with no breakpoint set" : "with the host called at every statement",
                    record_cpu * 1e3);
        for (const char* pass : {"first search", "repeated"}) {
            const double w0 = wall_seconds(), c0 = cpu_seconds();
            const auto found = back.history.find_back(end, line);
            const double w = wall_seconds() - w0, c = cpu_seconds() - c0;
            std::printf("     reverse continue, %-13s %7.1f ms wall, %7.1f ms CPU: "
                        "statement %lld, %lld back\n",
                        pass, w * 1e3, c * 1e3, found ? static_cast<long long>(*found) : -1LL,
                        found ? static_cast<long long>(end - *found) : -1LL);
        }
        const double w0 = wall_seconds(), c0 = cpu_seconds();
        const auto found = back.history.find_back(end, line);
        if (found) back.history.seek(*found);
        std::printf("     search and seek there:         %7.1f ms wall, %7.1f ms CPU\n",
                    (wall_seconds() - w0) * 1e3, (cpu_seconds() - c0) * 1e3);
    }
}

void long_reverse_continue(std::int64_t millions) {
    std::printf("\n4. Reverse continue after recording %lld million statements with no "
                "breakpoint set\n",
                static_cast<long long>(millions));
    // Three statements an inner pass: A=I, the IF, NEXT. The line after END
    // never runs.
    const std::int64_t outer = millions * 1000000 / 60000;
    const std::string program = "M=1\r\nFOR K=1 TO " + std::to_string(outer) +
                                "\r\nFOR I=1 TO 20000\r\nA=I\r\nIF A<0 THEN M=2\r\n"
                                "NEXT\r\nNEXT\r\nEND\r\nPRINT \"never\"\r\n";
    Rig rig(program, true);
    rig.history.set_budget(std::size_t{256} << 20);
    const double r0 = wall_seconds(), c0 = cpu_seconds();
    rig.run();
    const std::int64_t end = rig.history.end_position();
    std::printf("   recorded: %lld statements in %.1f s wall, %.1f s CPU; %zu checkpoints, "
                "%.1f MB, first kept %lld\n",
                static_cast<long long>(rig.history.last()), wall_seconds() - r0, cpu_seconds() - c0,
                rig.history.checkpoint_count(),
                static_cast<double>(rig.history.memory_used()) / 1e6,
                static_cast<long long>(rig.history.first()));
    const struct {
        const char* what;
        int line;
    } cases[] = {{"a line that never ran", 8},
                 {"the first line (statement 1)", 0},
                 {"a line of the loop", 3}};
    for (const auto& c : cases) {
        const int lines[] = {c.line};
        const std::int64_t replayed = rig.history.stretches_replayed();
        const double w0 = wall_seconds(), p0 = cpu_seconds();
        const auto found = rig.history.find_back(end, lines);
        const History::Moment m = rig.history.seek(found ? *found : rig.history.first());
        std::printf("   %-36s %8.1f ms wall, %8.1f ms CPU (search and seek): statement %lld, "
                    "%lld stretches replayed%s\n",
                    c.what, (wall_seconds() - w0) * 1e3, (cpu_seconds() - p0) * 1e3,
                    found ? static_cast<long long>(*found) : -1LL,
                    static_cast<long long>(rig.history.stretches_replayed() - replayed),
                    m.ok() ? "" : " (seek failed)");
    }
    // In slices, as the window searches: the longest one is the longest the
    // window does not answer.
    const int dead[] = {8};
    const double w0 = wall_seconds();
    rig.history.begin_find_back(end, dead);
    double longest = 0;
    int slices = 0;
    for (bool over = false; !over; ++slices) {
        const double s0 = wall_seconds();
        over = rig.history.find_back_step(std::chrono::microseconds(30000));
        longest = std::max(longest, wall_seconds() - s0);
    }
    std::printf("   in 30 ms slices (never-run line):    %8.1f ms wall in %d slices, longest "
                "slice %.1f ms\n",
                (wall_seconds() - w0) * 1e3, slices, longest * 1e3);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc >= 2 && std::strcmp(argv[1], "reverse") == 0) {
        long_reverse_continue(argc >= 3 ? std::atoll(argv[2]) : 600);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "run") == 0) {
        if (std::strcmp(argv[2], "bare") == 0) {
            BareRig rig(workload(argv[3]));
            rig.run();
            std::printf("%s without history: %lld statements\n", argv[3],
                        static_cast<long long>(rig.interp.statement_count()));
            return 0;
        }
        Rig rig(workload(argv[3]), std::strcmp(argv[2], "on") == 0);
        rig.run();
        std::printf("%s recording %s: %lld statements, %zu checkpoints\n", argv[3], argv[2],
                    static_cast<long long>(rig.interp.statement_count()),
                    rig.history.checkpoint_count());
        return 0;
    }
    overhead();
    memory();
    going_back();
    long_reverse_continue(600);
    return 0;
}
