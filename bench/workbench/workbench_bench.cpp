// The workbench under load, in the real window on the offscreen platform:
//
//   speed    each speed workload run with F9 in the window against the
//            headless runner (orvale-run --no-delay) on the same file, and the
//            worst lateness of a 10 ms timer on the window thread meanwhile;
//   stop     the time from Stop's request to the run's pause, for a program
//            running flat out and for one that prints;
//   console  a million lines written through the window's host from a worker
//            thread, as the interpreter writes them, with the view following:
//            append rate, memory per million lines, scrolling, Clear Console;
//   loops    two programs that never end, each run with F9 for --loop-seconds
//            (600 by default): one that prints, one that switches a lamp
//            and the DAC with the board timeline open. The peak memory of
//            the process (VmHWM) and the worst lateness of the event loop,
//            every tenth of the time and for the whole run;
//   history  going back in time: the cost of recording a run flat out (runs
//            with recording on and off, paired and interleaved, so that the
//            machine's drift falls on both alike), the history's memory per
//            million statements, and the time from Step back and from
//            Reverse continue to the pause 10 million statements back;
//   endless  (only with --endless SECONDS) a program that prints without end:
//            memory and lines each second, Clear Console half way, grid
//            typing and Stop.
//
// It measures and prints; it does not judge. Usage:
//   workbench_bench [--runs N] [--lines N] [--stops N]
//                   [--only speed,stop,history,console,loops] [--loop-seconds N]
//                   [--names primes,loops,gosub,print] [--endless SECONDS [--silent]]
//                   [--runner PATH] [--workloads DIR]
#include "Application.h"
#include "board/BoardTimeline.h"
#include "console/ConsoleView.h"
#include "MainWindow.h"
#include "MainWindowProbe.h"
#include "board/WindowBoard.h"
#include "runcontrol/RunControl.h"
#include "debugging/DebugAids.h"
#include "variables/VariablesGrid.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace orvale;
using Clock = std::chrono::steady_clock;

namespace {

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double rss_mib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// A "Vm..." figure of /proc/self/status in MiB: VmHWM is the peak resident
// memory of the process so far, VmRSS the present one.
double status_mib(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string wanted = std::string(field) + ":";
    for (std::string word; status >> word;) {
        if (word != wanted) continue;
        double kib = 0;
        status >> kib;
        return kib / 1024.0;
    }
    return -1;
}

// The worst lateness of a 10 ms timer on the window thread: how long the
// event loop was kept from serving it beyond its period.
class LatenessProbe {
public:
    LatenessProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            const double late = ms_between(last_, now) - 10.0;
            worst_ = std::max(worst_, late);
            ticks_.emplace_back(now, late);
            last_ = now;
        });
    }
    void start() {
        worst_ = 0;
        ticks_.clear();
        last_ = Clock::now();
        timer_.start();
    }
    // The worst lateness of the ticks before `end`, and of the wait from the
    // last of them to `end`: a finished run's save and reload sleeps 50 ms on
    // the window thread by design, after the run.
    double worst_before(Clock::time_point end) const {
        double worst = 0;
        Clock::time_point last = end;
        for (const auto& [when, late] : ticks_) {
            if (when > end) break;
            worst = std::max(worst, late);
            last = when;
        }
        return std::max(worst, ms_between(last, end) - 10.0);
    }
    void stop() { timer_.stop(); }
    // The worst so far, and a fresh start for the next interval.
    double take() {
        const double w = std::max(worst_, ms_between(last_, Clock::now()) - 10.0);
        worst_ = 0;
        return w;
    }

private:
    QTimer timer_;
    Clock::time_point last_;
    double worst_ = 0;
    std::vector<std::pair<Clock::time_point, double>> ticks_;
};

// Serves the window's events, blocking between them (a spinning window
// thread would take a core from the interpreter), until `done` holds.
void serve_until(const std::function<bool()>& done, double limit_ms = 600000) {
    QTimer tick; // wakes the loop to look at `done` again
    tick.start(5);
    const auto start = Clock::now();
    while (!done() && ms_between(start, Clock::now()) < limit_ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void serve_for(double ms) {
    const auto start = Clock::now();
    serve_until([&] { return ms_between(start, Clock::now()) >= ms; });
}

// Watches from a thread of its own and records when each condition first
// held: the interpreter's side of a transition (RunState, the thread's end),
// not the moment the window thread gets round to seeing it.
class Watch {
public:
    // `poll_us`: a finer look costs the interpreter more of a shared CPU.
    explicit Watch(std::vector<std::function<bool()>> wanted, int poll_us = 50)
        : wanted_(std::move(wanted)), seen_(wanted_.size()), poll_(poll_us) {
        thread_ = std::thread([this] { watch(); });
    }
    Watch(RunControl& run, const std::vector<TRunState>& states) : Watch(conditions(run, states)) {}
    ~Watch() {
        quit_.store(true);
        thread_.join();
    }
    bool seen(std::size_t i) const { return seen_[i].load() != 0; }
    Clock::time_point when(std::size_t i) const {
        return Clock::time_point(Clock::duration(seen_[i].load()));
    }
    bool all_seen() const {
        for (std::size_t i = 0; i < seen_.size(); ++i)
            if (!seen(i)) return false;
        return true;
    }

private:
    static std::vector<std::function<bool()>> conditions(RunControl& run,
                                                         const std::vector<TRunState>& states) {
        std::vector<std::function<bool()>> c;
        for (TRunState s : states) c.push_back([&run, s] { return run.state() == s; });
        return c;
    }
    void watch() {
        while (!quit_.load()) {
            for (std::size_t i = 0; i < wanted_.size(); ++i)
                if (seen_[i].load() == 0 && wanted_[i]())
                    seen_[i].store(Clock::now().time_since_epoch().count());
            if (all_seen()) return;
            std::this_thread::sleep_for(poll_);
        }
    }
    std::vector<std::function<bool()>> wanted_;
    std::vector<std::atomic<Clock::rep>> seen_;
    std::chrono::microseconds poll_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

// The runner on one file: wall time from spawn to exit, its output in `out`.
double time_runner(const std::string& runner, const std::string& program, const std::string& out,
                   int& status) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {runner, "--no-delay", program};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        status = -1;
        return 0;
    }
    waitpid(pid, &status, 0);
    const auto end = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return ms_between(start, end);
}

std::string last_line_with(const std::vector<std::string>& lines, const std::string& word) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->find(word) != std::string::npos) return *it;
    return {};
}

std::vector<std::string> file_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The window with its input dialog, in a folder of its own: a finished run
// saves the editor back to the program's file.
class Window {
public:
    Window() {
        QDir::setCurrent(folder.path());
        form = std::make_unique<MainWindow>();
        form->show();
        if (!QTest::qWaitForWindowActive(form.get()))
            std::fprintf(stderr, "the window did not become active: shortcuts may not reach it\n");
    }
    ~Window() {
        form->shutDown();
        form.reset();
    }
    RunControl& run() { return form->runControl(); }

    // As Open does: the file into the editor and the interpreter, rsReset.
    void open(const QString& name, const QByteArray& text) {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(text);
        file.close();
        form->setFileName(path);
        form->runControl().openProgram();
    }
    void press(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : form.get(), key);
    }
    // The view shows every line of the model.
    bool view_caught_up() {
        return orvale::probe(form).console()->shownLineCount() ==
               form->consoleModel().console_line() + 1;
    }

    QTemporaryDir folder;
    std::unique_ptr<MainWindow> form;
};

// ---- speed ---------------------------------------------------------------

struct SpeedRow {
    std::string name;
    double runner_ms = 0, window_ms = 0, thread_end_ms = 0, lateness_ms = 0;
    bool same_result = false;
};

SpeedRow measure_workload(Window& w, LatenessProbe& probe, const std::string& runner,
                          const std::string& dir, const std::string& name, int runs) {
    SpeedRow row;
    row.name = name;
    const std::string program = dir + "/" + name + ".bas";
    QFile file(QString::fromStdString(program));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", program.c_str());
        return row;
    }
    const QByteArray text = file.readAll();
    const std::string out = w.folder.filePath("runner.out").toStdString();
    w.open(QString::fromStdString(name + ".bas"), text);

    std::vector<double> runner_times, window_times, thread_times;
    std::string runner_check, window_check;
    for (int i = 0; i < runs; ++i) {
        int status = 0;
        runner_times.push_back(time_runner(runner, program, out, status));
        if (status != 0) std::fprintf(stderr, "%s: runner status %d\n", name.c_str(), status);
        runner_check = last_line_with(file_lines(out), "check");

        w.form->clearConsole(); // each run starts on a cleared console
        serve_for(20);
        RunControl& run = w.run();
        const int started = run.threadsStarted();
        Watch watch({[&run] { return run.state() == rsIdle; },
                     [&run, started] { return run.threadsStarted() > started && !run.runAlive(); }},
                    250);
        probe.start();
        const auto start = Clock::now();
        w.press(Qt::Key_F9);
        serve_until([&] { return watch.all_seen(); });
        window_times.push_back(ms_between(start, watch.when(0)));
        thread_times.push_back(ms_between(start, watch.when(1)));
        std::fprintf(stderr, "  %s run %d: runner %.1f ms, window %.1f ms, thread %.1f ms\n",
                     name.c_str(), i + 1, runner_times.back(), window_times.back(),
                     thread_times.back());
        // The view catches up and the finished run is saved and reloaded.
        serve_until(
            [&] { return w.view_caught_up() && w.form->interpreter().RunState.load() == rsReset; });
        row.lateness_ms = std::max(row.lateness_ms, probe.worst_before(watch.when(0)));
        probe.stop();
        window_check = last_line_with(w.form->consoleModel().lines(), "check");
    }
    row.runner_ms = median(runner_times);
    row.window_ms = median(window_times);
    row.thread_end_ms = median(thread_times);
    row.same_result = !runner_check.empty() && runner_check == window_check;
    if (!row.same_result)
        std::fprintf(stderr, "%s: runner says '%s', window says '%s'\n", name.c_str(),
                     runner_check.c_str(), window_check.c_str());
    return row;
}

void speed(const std::string& runner, const std::string& dir, int runs, const std::string& names) {
    Window w;
    LatenessProbe probe;
    std::vector<SpeedRow> rows;
    for (const char* name : {"primes", "loops", "gosub", "print"}) {
        if (names.find(name) == std::string::npos) continue;
        rows.push_back(measure_workload(w, probe, runner, dir, name, runs));
        std::fprintf(stderr, "  %s done\n", name);
    }
    std::printf("\nSpeed: F9 in the window vs %s --no-delay (median of %d runs)\n", runner.c_str(),
                runs);
    std::printf(
        "(window: F9 to the end notice served; thread: F9 to the interpreter thread's end;\n"
        " lateness of a 10 ms timer from F9 to the end notice)\n");
    std::printf("%-8s %10s %10s %10s %7s %14s %7s\n", "workload", "runner ms", "window ms",
                "thread ms", "ratio", "worst late ms", "result");
    for (const SpeedRow& r : rows)
        std::printf("%-8s %10.1f %10.1f %10.1f %7.2f %14.1f %7s\n", r.name.c_str(), r.runner_ms,
                    r.window_ms, r.thread_end_ms, r.runner_ms > 0 ? r.window_ms / r.runner_ms : 0.0,
                    r.lateness_ms, r.same_result ? "same" : "DIFFERS");
    std::fflush(stdout);
}

// ---- history -------------------------------------------------------------

// The CPU time of the whole process so far, in ms: while a run goes on the
// window thread sleeps, so this is nearly all the interpreter thread's.
double process_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// F9 to the end of the interpreter thread, the program already open: the
// wall time, and the process's CPU time meanwhile (less disturbed by other
// work on the machine).
struct RunTimes {
    double wall_ms = 0, cpu_ms = 0;
};
RunTimes run_to_end(Window& w) {
    RunControl& run = w.run();
    const int started = run.threadsStarted();
    Watch watch({[&run, started] { return run.threadsStarted() > started && !run.runAlive(); }},
                1000);
    const double cpu = process_cpu_ms();
    const auto start = Clock::now();
    w.press(Qt::Key_F9);
    serve_until([&] { return watch.all_seen(); });
    RunTimes t{ms_between(start, watch.when(0)), process_cpu_ms() - cpu};
    serve_until([&] { return run.state() == rsReset; });
    return t;
}

void history(const std::string& dir, int runs) {
    Window w;
    RunControl& run = w.run();
    std::printf("\nHistory: recording a run flat out (F9 to the thread's end; %d pairs, "
                "on and off interleaved;\n CPU: the process's CPU time meanwhile; medians, "
                "and the median of the pairs' ratios)\n",
                runs);
    std::printf("%-8s %9s %9s %8s %9s %9s %8s %14s\n", "workload", "off ms", "on ms", "on/off",
                "off CPU", "on CPU", "on/off", "MiB / M stmts");
    for (const char* name : {"primes", "loops", "gosub"}) {
        QFile file(QString::fromStdString(dir + "/" + name + ".bas"));
        if (!file.open(QIODevice::ReadOnly)) continue;
        w.open(QString::fromLatin1(name) + ".bas", file.readAll());
        std::vector<double> off, on, ratios, off_cpu, on_cpu, cpu_ratios;
        double mib_per_million = 0;
        for (int i = 0; i < runs; ++i) {
            // Alternate which goes first, so neither always runs on a warmer machine.
            for (int k = 0; k < 2; ++k) {
                const bool recording = (i + k) % 2 == 0;
                run.setRecording(recording);
                w.form->clearConsole();
                const RunTimes t = run_to_end(w);
                (recording ? on : off).push_back(t.wall_ms);
                (recording ? on_cpu : off_cpu).push_back(t.cpu_ms);
                std::fprintf(stderr, "  %s %s: %.1f ms, CPU %.1f ms\n", name,
                             recording ? "on " : "off", t.wall_ms, t.cpu_ms);
                if (recording) {
                    const double statements = static_cast<double>(run.history().end_position());
                    mib_per_million =
                        run.history().memory_used() / (1024.0 * 1024.0) / (statements / 1e6);
                }
            }
            ratios.push_back(on.back() / off.back());
            cpu_ratios.push_back(on_cpu.back() / off_cpu.back());
        }
        std::printf("%-8s %9.1f %9.1f %8.3f %9.1f %9.1f %8.3f %14.3f\n", name, median(off),
                    median(on), median(ratios), median(off_cpu), median(on_cpu), median(cpu_ratios),
                    mib_per_million);
        std::fflush(stdout);
    }
    run.setRecording(true);

    // 10 million statements after a line passed once, then the end.
    // (Values are 16-bit: two nested loops of 3 statements a pass.)
    const QByteArray program = "A=0\r\nB=1\r\n10 C=0\r\n20 C=C+1\r\nIF C<1000 THEN GOTO 20\r\n"
                               "A=A+1\r\nIF A<3400 THEN GOTO 10\r\nEND\r\n";
    w.open(QStringLiteral("back.bas"), program);
    w.form->clearConsole();
    std::vector<double> step_back, reverse;
    std::int64_t end = 0;
    for (int i = 0; i < runs; ++i) {
        run_to_end(w);
        end = run.history().end_position();
        const std::int64_t target = end - 10'000'000;
        auto start = Clock::now();
        w.form->history().travelTo(target); // as the history bar and Step back move
        step_back.push_back(ms_between(start, Clock::now()));
        if (run.position() != target)
            std::fprintf(stderr, "Step back missed: at %lld\n",
                         static_cast<long long>(run.position()));
        // Back at the end, then Reverse continue to the breakpoint on B=1.
        w.form->history().travelTo(end);
        w.form->debugAids().markers().toggleBreakpoint(1);
        start = Clock::now();
        w.form->history().reverseContinue();
        reverse.push_back(ms_between(start, Clock::now()));
        if (run.position() != 2)
            std::fprintf(stderr, "Reverse continue missed: at %lld\n",
                         static_cast<long long>(run.position()));
        w.form->debugAids().markers().toggleBreakpoint(1);
        w.press(Qt::Key_F4); // Reset: the next run starts afresh
        serve_until([&] { return run.state() == rsReset && !run.runAlive(); });
    }
    std::printf("\nGoing back in a run of %lld statements (median of %d):\n",
                static_cast<long long>(end), runs);
    std::printf("  10000000 back to a statement (Step back, history bar): %8.1f ms\n",
                median(step_back));
    std::printf("  %lld back by Reverse continue to its breakpoint:     %8.1f ms\n",
                static_cast<long long>(end - 2), median(reverse));
    std::fflush(stdout);
}

// ---- stop ----------------------------------------------------------------

struct StopFigures {
    std::vector<double> latencies;
    int not_paused = 0;
};

// Presses Stop on a running program: the time from the stored request to
// the interpreter's rsStopped. Leaves the run paused.
double stop_once(Window& w, bool& paused) {
    Watch watch(w.run(), {rsStopRequest, rsStopped});
    const auto pressed = Clock::now();
    w.press(Qt::Key_F2); // sleeps 500 ms inside, by design
    paused = w.run().state() == rsStopped && w.run().paused();
    if (!watch.seen(1)) return -1;
    // The request can be overtaken by the pause between two looks.
    const auto requested = watch.seen(0) ? watch.when(0) : pressed;
    return ms_between(requested, watch.when(1));
}

StopFigures stop_trials(Window& w, const QByteArray& program, int trials) {
    StopFigures f;
    w.open(QStringLiteral("stop.bas"), program);
    w.form->clearConsole();
    w.press(Qt::Key_F9);
    for (int i = 0; i < trials; ++i) {
        serve_for(150);
        bool paused = false;
        const double ms = stop_once(w, paused);
        if (!paused || ms < 0)
            ++f.not_paused;
        else
            f.latencies.push_back(ms);
        w.press(Qt::Key_F9); // resumes the paused run
    }
    serve_for(50);
    bool paused = false;
    stop_once(w, paused);
    w.press(Qt::Key_F4); // ends the paused run
    serve_until([&] { return !w.run().runAlive(); }, 5000);
    return f;
}

void print_stop(const char* what, const StopFigures& f) {
    if (f.latencies.empty()) {
        std::printf("%-22s no pause seen (%d trials)\n", what, f.not_paused);
        return;
    }
    std::printf("%-22s median %7.3f  worst %7.3f  (%zu trials, %d not paused)\n", what,
                median(f.latencies), *std::max_element(f.latencies.begin(), f.latencies.end()),
                f.latencies.size(), f.not_paused);
}

void stop_latency(int trials) {
    Window w;
    const StopFigures flat = stop_trials(w, "10 A=A+1\r\nGOTO 10\r\n", trials);
    const StopFigures printing = stop_trials(w, "10 PRINT A\r\nA=A+1\r\nGOTO 10\r\n", trials);
    std::printf("\nStop: from rsStopRequest stored to rsStopped reached, ms\n");
    print_stop("flat out", flat);
    print_stop("printing", printing);
    std::fflush(stdout);
}

// ---- console -------------------------------------------------------------

// Lines like the print workload's, written from a worker thread through the
// host, as PRINT does: one console_write per item and one for the line end.
void write_lines(WindowBoard& host, long first, long count, std::vector<double>* chunk_ms,
                 long chunk) {
    auto chunk_start = Clock::now();
    char item[32];
    for (long i = first; i < first + count; ++i) {
        std::snprintf(item, sizeof item, "%6ld", i);
        host.console_write(item);
        host.console_write("    234/ 411");
        host.console_write(" -234:250\r\n");
        if (chunk_ms != nullptr && (i - first + 1) % chunk == 0) {
            const auto now = Clock::now();
            chunk_ms->push_back(ms_between(chunk_start, now));
            chunk_start = now;
        }
    }
}

// Writes `count` lines on a worker thread while the window thread serves
// its events; returns the time the writes took and, in `caught_up_ms`, the
// time until the view showed them all.
double feed(Window& w, long first, long count, double& caught_up_ms,
            std::vector<double>* chunk_ms = nullptr, long chunk = 100000) {
    std::atomic<bool> done{false};
    double write_ms = 0;
    const auto start = Clock::now();
    std::thread writer([&] {
        write_lines(w.form->board(), first, count, chunk_ms, chunk);
        write_ms = ms_between(start, Clock::now());
        done.store(true);
    });
    serve_until([&] { return done.load() && w.view_caught_up(); });
    caught_up_ms = ms_between(start, Clock::now());
    writer.join();
    return write_ms;
}

double timed_repaint(Window& w, const std::function<void()>& act) {
    const auto start = Clock::now();
    act();
    orvale::probe(w.form).console()->viewport()->repaint();
    return ms_between(start, Clock::now());
}

void console_load(long lines) {
    Window w;
    LatenessProbe probe;
    w.form->clearConsole();
    serve_for(50);
    double caught = 0;
    // A small feed first, for the rate of a nearly empty console.
    const double small_ms = feed(w, 0, 10000, caught);
    w.form->clearConsole();
    serve_for(50);

    const double rss_before = rss_mib();
    std::vector<double> chunks;
    probe.start();
    const double write_ms = feed(w, 0, lines, caught, &chunks, lines / 10);
    const double late = probe.take();
    probe.stop();
    serve_for(100);
    const double rss_after = rss_mib();
    const double per_million = (rss_after - rss_before) * 1e6 / static_cast<double>(lines);

    // Appending to the full console: the same small feed again.
    double caught_full = 0;
    const double full_small_ms = feed(w, lines, 10000, caught_full);

    QScrollBar* bar = orvale::probe(w.form).console()->verticalScrollBar();
    const double scroll_top = timed_repaint(w, [&] { bar->setValue(0); });
    const double scroll_mid = timed_repaint(w, [&] { bar->setValue(bar->maximum() / 2); });
    const double scroll_end = timed_repaint(w, [&] { bar->setValue(bar->maximum()); });

    const int blocks = orvale::probe(w.form).console()->shownLineCount();
    const auto clear_start = Clock::now();
    orvale::probe(w.form).clearConsoleButton()->click();
    const double clear_ms = ms_between(clear_start, Clock::now());
    QCoreApplication::processEvents();
    orvale::probe(w.form).console()->viewport()->repaint();
    const double clear_shown_ms = ms_between(clear_start, Clock::now());
    serve_for(100);
    const double rss_cleared = rss_mib();

    std::printf("\nConsole: %ld lines of %zu characters through the host's console_write, view "
                "following\n",
                lines, std::strlen("000000    234/ 411 -234:250"));
    std::printf("  10000 lines into a cleared console: %8.1f ms (%.0f lines/s)\n", small_ms,
                10000 / small_ms * 1000);
    std::printf("  %ld lines: writes %8.1f ms (%.0f lines/s), view caught up at %.1f ms\n", lines,
                write_ms, static_cast<double>(lines) / write_ms * 1000, caught);
    std::printf("  per tenth (ms):");
    for (double c : chunks) std::printf(" %.0f", c);
    std::printf("\n  10000 lines more after %ld: %8.1f ms (%.0f lines/s), view at %.1f ms\n", lines,
                full_small_ms, 10000 / full_small_ms * 1000, caught_full);
    std::printf("  worst event-loop lateness while writing: %.1f ms\n", late);
    std::printf("  RSS %.1f MiB -> %.1f MiB: %.1f MiB per million lines (view shows %d lines)\n",
                rss_before, rss_after, per_million, blocks);
    std::printf("  scroll with repaint: top %.2f ms, middle %.2f ms, bottom %.2f ms\n", scroll_top,
                scroll_mid, scroll_end);
    std::printf("  Clear Console: %.1f ms, shown after %.1f ms; RSS then %.1f MiB\n", clear_ms,
                clear_shown_ms, rss_cleared);
    std::fflush(stdout);
}

// ---- loops ---------------------------------------------------------------

struct LoopFigures {
    double peak_mib = 0, worst_late_ms = 0;
};

// Runs a program that never ends for `seconds` with the window serving its
// events, and prints memory and lateness every tenth of the time.
LoopFigures endless_loop(const char* what, const QByteArray& program, int seconds, bool timeline) {
    Window w;
    LatenessProbe probe;
    w.open(QStringLiteral("loop.bas"), program);
    w.form->clearConsole();
    if (timeline) {
        // The chart is a window of its own: the keys must go to the main one.
        w.form->debugAids().showTimeline();
        w.form->activateWindow();
        if (!QTest::qWaitForWindowActive(w.form.get()))
            std::fprintf(stderr, "the main window did not become active again\n");
    }
    serve_for(50);
    std::printf("\nEndless %s for %d s%s: VmHWM %.1f MiB at the start\n", what, seconds,
                timeline ? ", board timeline open" : "", status_mib("VmHWM"));
    std::printf("%6s %14s %14s %10s %10s %14s\n", "s", "console lines", "trace changes", "RSS MiB",
                "HWM MiB", "worst late ms");
    std::fflush(stdout);
    LoopFigures f;
    w.press(Qt::Key_F9);
    if (!w.run().runAlive()) std::printf("  F9 started NO run\n");
    probe.start();
    const int step = std::max(1, seconds / 10);
    for (int s = step; s <= seconds; s += step) {
        serve_for(1000.0 * step);
        const double late = probe.take();
        f.worst_late_ms = std::max(f.worst_late_ms, late);
        // Written since the start, kept or dropped.
        const ConsoleModel& console = w.form->consoleModel();
        const long lines = static_cast<long>(console.dropped_lines() + console.line_count());
        const BoardTrace& trace = w.form->debugAids().trace();
        const long changes = static_cast<long>(trace.dropped() + trace.kept());
        std::printf("%6d %14ld %14ld %10.1f %10.1f %14.1f\n", s, lines, changes,
                    status_mib("VmRSS"), status_mib("VmHWM"), late);
        std::fflush(stdout);
    }
    probe.stop();
    f.peak_mib = status_mib("VmHWM");
    bool paused = false;
    stop_once(w, paused);
    w.press(Qt::Key_F4);
    serve_until([&] { return !w.run().runAlive(); }, 5000);
    std::printf("  peak memory (VmHWM) %.1f MiB, worst event-loop lateness %.1f ms%s\n", f.peak_mib,
                f.worst_late_ms, paused ? "" : " (Stop did NOT pause it)");
    std::fflush(stdout);
    return f;
}

const char* const PRINT_LOOP = "10 PRINT A\r\nA=A+1\r\nGOTO 10\r\n";
const char* const LAMP_LOOP = "10 SETB 1\r\nDAC A\r\nCLRB 1\r\nA=A+1\r\nGOTO 10\r\n";

// Each loop runs in a process of its own (this program again), since VmHWM
// never goes down: the second loop's peak would otherwise hide behind the
// first's.
void endless_loops(const char* self, int seconds) {
    for (const char* kind : {"print-loop", "lamp-loop"}) {
        std::fflush(stdout);
        std::vector<std::string> args = {"workbench_bench", "--only", kind, "--loop-seconds",
                                         std::to_string(seconds)};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) < 0 || status != 0)
            std::fprintf(stderr, "the %s did not finish well (status %d)\n", kind, status);
    }
}

// ---- endless -------------------------------------------------------------

double type_into_grid(Window& w, int row, const QString& text) {
    VariablesGrid* grid = orvale::probe(w.form).variablesGrid();
    const auto start = Clock::now();
    grid->setFocus();
    grid->setCurrentCell(row, 1);
    QTest::keyClicks(grid, text.left(1));
    QWidget* editor = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(editor) != nullptr) {
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    return ms_between(start, Clock::now());
}

// `silent`: the same loop without its PRINT, to tell the printing's share of
// the event loop's lateness from the machine's.
void endless(int seconds, bool silent) {
    Window w;
    LatenessProbe probe;
    // Q is never written by the program: the grid edit shows in the variables.
    w.open(QStringLiteral("endless.bas"),
           silent ? "10 A=A+1\r\nGOTO 10\r\n"
                  : "10 PRINT \"endless \";A;\" \";Q\r\nA=A+1\r\nGOTO 10\r\n");
    w.form->clearConsole();
    serve_for(50);
    const double rss_start = rss_mib();
    w.press(Qt::Key_F9);
    probe.start();
    std::printf("\nEndless %s for %d s (Clear Console at %d s)\n",
                silent ? "loop, silent" : "printing", seconds, seconds / 2);
    std::printf("%6s %12s %10s %12s %14s %10s\n", "s", "lines", "RSS MiB", "MiB/M lines",
                "worst late ms", "grid ms");
    long lines_at_clear = 0;
    double clear_ms = 0, rss_at_clear = 0, rss_after_clear = 0;
    for (int s = 1; s <= seconds; ++s) {
        serve_for(1000);
        const double late = probe.take();
        double grid_ms = -1;
        if (s % 5 == 0) grid_ms = type_into_grid(w, 16, QStringLiteral("%1").arg(s));
        if (s == seconds / 2) {
            lines_at_clear = w.form->consoleModel().console_line();
            rss_at_clear = rss_mib();
            const auto start = Clock::now();
            orvale::probe(w.form).clearConsoleButton()->click();
            clear_ms = ms_between(start, Clock::now());
        }
        const long lines = w.form->consoleModel().console_line() + 1;
        const double rss = rss_mib();
        if (s == seconds / 2 + 1) rss_after_clear = rss;
        std::printf("%6d %12ld %10.1f %12.1f %14.1f %10s\n", s, lines, rss,
                    lines > 1000 ? (rss - rss_start) * 1e6 / static_cast<double>(lines) : 0.0, late,
                    grid_ms < 0 ? "" : QByteArray::number(grid_ms, 'f', 1).constData());
        std::fflush(stdout);
    }
    probe.stop();
    bool paused = false;
    const double stop_ms = stop_once(w, paused);
    std::printf("  Clear Console at %ld lines: %.1f ms; RSS %.1f MiB before, %.1f MiB a second "
                "after\n",
                lines_at_clear, clear_ms, rss_at_clear, rss_after_clear);
    std::printf("  Stop: %s, %.3f ms from request to pause; Q in the grid: %s\n",
                paused ? "paused" : "NOT paused", stop_ms,
                qPrintable(orvale::probe(w.form).variablesGrid()->cellText(1, 16).trimmed()));
    w.press(Qt::Key_F4);
    serve_until([&] { return !w.run().runAlive(); }, 5000);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);

    std::string runner = ORVALE_RUN_PATH;
    std::string workloads = ORVALE_WORKLOADS_DIR;
    std::string only = "speed,stop,history,console,loops";
    std::string names = "primes,loops,gosub,print";
    int runs = 3, endless_seconds = 0, stop_count = 10, loop_seconds = 600;
    bool silent = false;
    long lines = 1000000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--runs" && has_value)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--lines" && has_value)
            lines = std::max(10L, std::atol(argv[++i]));
        else if (a == "--stops" && has_value)
            stop_count = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only" && has_value)
            only = argv[++i];
        else if (a == "--loop-seconds" && has_value)
            loop_seconds = std::max(2, std::atoi(argv[++i]));
        else if (a == "--names" && has_value)
            names = argv[++i];
        else if (a == "--endless" && has_value) {
            endless_seconds = std::max(2, std::atoi(argv[++i]));
            only = "";
        } else if (a == "--silent")
            silent = true;
        else if (a == "--runner" && has_value)
            runner = argv[++i];
        else if (a == "--workloads" && has_value)
            workloads = argv[++i];
        else {
            std::fprintf(stderr, "usage: workbench_bench [--runs N] [--lines N] [--stops N] "
                                 "[--only speed,stop,history,console,loops] [--loop-seconds N] "
                                 "[--names primes,loops,gosub,print] "
                                 "[--endless SECONDS [--silent]] [--runner PATH] "
                                 "[--workloads DIR]\n");
            return 2;
        }
    }
    if (only != "print-loop" && only != "lamp-loop")
        std::printf("workbench_bench: %d CPUs online\n",
                    static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    if (only.find("speed") != std::string::npos) speed(runner, workloads, runs, names);
    if (only.find("stop") != std::string::npos) stop_latency(stop_count);
    if (only.find("history") != std::string::npos) history(workloads, runs);
    if (only.find("console") != std::string::npos) console_load(lines);
    if (only == "print-loop") endless_loop("PRINT loop", PRINT_LOOP, loop_seconds, false);
    if (only == "lamp-loop") endless_loop("SETB/CLRB/DAC loop", LAMP_LOOP, loop_seconds, true);
    if (only.find("loops") != std::string::npos) endless_loops("/proc/self/exe", loop_seconds);
    if (endless_seconds > 0) endless(endless_seconds, silent);
    return 0;
}
