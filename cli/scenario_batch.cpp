/*
 * Runs each program and scenario pair as a child copy of this executable, with at most as many
 * children at a time as there are online cores. A poll loop drains each child's stdout and stderr
 * into its CaseResult and reaps the child once both pipes have ended. Then the pair lines and a
 * summary go to standard output, and junit_report optionally builds the XML file. Results are
 * allocated up front, scenario by scenario, and each Child finds its result by index, so the
 * vector must not grow while children run.
 */
#include "scenario_batch.h"

#include "output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace orvale::cli {

namespace {

// What is kept of a run's console and messages for the report.
constexpr std::size_t CAPTURE_LIMIT = std::size_t{1} << 20;
// The exit status when several pairs ran and at least one did not pass.
constexpr int EXIT_SCENARIO_FAILED = 7;

// One running pair: out and err are the read ends of its pipes, each set to -1 once it reaches end
// of file, and index points into the results vector.
struct Child {
    pid_t pid = -1;
    int out = -1, err = -1;
    std::size_t index = 0;
    std::chrono::steady_clock::time_point started;
};

// Caps each capture at CAPTURE_LIMIT (1 MiB): with 1,048,000 bytes already held and 1,000
// arriving, only 576 are kept.
void append_capped(std::string& to, const char* data, std::size_t n) {
    if (to.size() >= CAPTURE_LIMIT) return;
    to.append(data, std::min(n, CAPTURE_LIMIT - to.size()));
}

// readlink does not add a terminating NUL, so the string is built from the returned length; when
// readlink fails, the plain name is passed to execv, which does not search PATH.
std::string self_path() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "orvale-run";
    return std::string(path, static_cast<std::size_t>(n));
}

// Starts one pair; false (errno set) when it cannot.
bool start_child(const std::string& exe, const std::vector<std::string>& args, Child& child) {
    // Both pipes are close-on-exec, so one child does not keep another child's pipe ends open;
    // dup2 clears that flag on descriptors 1 and 2.
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]), ::close(out[1]);
        return false;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        return false;
    }
    if (pid == 0) {
        // Standard input is /dev/null, so a run that asks for an answer reads end of file instead
        // of competing for the parent's input.
        const int null_in = ::open("/dev/null", O_RDONLY);
        if (null_in >= 0) ::dup2(null_in, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(exe.c_str(), argv.data());
        // Reached only when execv fails; stderr is already the pipe, so this message becomes the
        // pair's err and exit status 2 counts as an error in the report.
        std::fprintf(stderr, "orvale-run: cannot start %s: %s\n", exe.c_str(),
                     std::strerror(errno));
        ::_exit(2);
    }
    ::close(out[1]);
    ::close(err[1]);
    child.pid = pid;
    child.out = out[0];
    child.err = err[0];
    child.started = std::chrono::steady_clock::now();
    return true;
}

// With no newline, npos makes substr return the whole text.
std::string first_line(const std::string& text) {
    const std::size_t end = text.find('\n');
    return text.substr(0, end);
}

// Latin-1 program text into UTF-8 XML text: the markup characters escaped,
// the control characters XML cannot hold shown as '?'.
std::string xml_text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Bytes of 0x80 and above become two-byte UTF-8 sequences: 0xE9 becomes 0xC3 0xA9.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += '?';
            else if (c >= 0x80)
                out += static_cast<char>(0xC0 | (c >> 6)),
                    out += static_cast<char>(0x80 | (c & 0x3F));
            else
                out += static_cast<char>(c);
        }
    }
    return out;
}

std::string seconds_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

// Only exit status 0 passes.
bool passed(const CaseResult& r) {
    return r.status == 0;
}

} // namespace

// Results are matched to suites by comparing their scenario pointers with the addresses of
// elements of `scenarios`, so every result must point into this same vector.
std::string junit_report(const std::vector<CaseResult>& results,
                         const std::vector<Scenario>& scenarios) {
    std::size_t failures = 0, errors = 0;
    double total = 0;
    // A run that could not be carried out (a usage or file error, a signal)
    // is an error; one that ran and did not pass is a failure.
    auto is_error = [](const CaseResult& r) { return r.status == 2 || r.status >= 128; };
    for (const CaseResult& r : results) {
        // Statuses 0, 1, 2 and 137 give one failure and two errors.
        if (!passed(r)) ++(is_error(r) ? errors : failures);
        total += r.seconds;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites name=\"orvale-run\" tests=\"" + std::to_string(results.size()) +
           "\" failures=\"" + std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
           "\" time=\"" + seconds_text(total) + "\">\n";
    for (std::size_t s = 0; s < scenarios.size(); ++s) {
        std::size_t tests = 0, f = 0, e = 0;
        double time = 0;
        for (const CaseResult& r : results) {
            if (r.scenario != &scenarios[s]) continue;
            ++tests;
            if (!passed(r)) ++(is_error(r) ? e : f);
            time += r.seconds;
        }
        xml += "  <testsuite name=\"" + xml_text(scenarios[s].name) + "\" id=\"" +
               std::to_string(s) + "\" package=\"" + xml_text(scenarios[s].file) + "\" tests=\"" +
               std::to_string(tests) + "\" failures=\"" + std::to_string(f) + "\" errors=\"" +
               std::to_string(e) + "\" skipped=\"0\" time=\"" + seconds_text(time) + "\">\n";
        for (const CaseResult& r : results) {
            if (r.scenario != &scenarios[s]) continue;
            xml += "    <testcase name=\"" + xml_text(r.program) + "\" classname=\"" +
                   xml_text(scenarios[s].name) + "\" time=\"" + seconds_text(r.seconds) + "\">\n";
            if (!passed(r)) {
                const char* tag = is_error(r) ? "error" : "failure";
                // The message attribute is the first line of stderr, or "exit status N" when
                // nothing was written there.
                const std::string message =
                    r.err.empty() ? "exit status " + std::to_string(r.status) : first_line(r.err);
                xml += std::string("      <") + tag + " message=\"" + xml_text(message) +
                       "\" type=\"exit status " + std::to_string(r.status) + "\">" +
                       xml_text(r.err) + "</" + tag + ">\n";
            }
            xml += "      <system-out>" + xml_text(r.out) + "</system-out>\n";
            if (!r.err.empty()) xml += "      <system-err>" + xml_text(r.err) + "</system-err>\n";
            xml += "    </testcase>\n";
        }
        xml += "  </testsuite>\n";
    }
    xml += "</testsuites>\n";
    return xml;
}

int run_scenario_batch(const std::vector<std::string>& shared, const Options& options,
                       const std::vector<Scenario>& scenarios) {
    std::vector<CaseResult> results;
    for (const Scenario& scenario : scenarios)
        for (const std::string& program : options.programs) {
            CaseResult r;
            r.program = program;
            r.scenario = &scenario;
            results.push_back(r);
        }
    const std::string exe = self_path();
    // sysconf returns -1 on failure; at least one run is always allowed.
    long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (cores < 1) cores = 1;
    std::vector<Child> running;
    std::size_t next = 0, done = 0;
    // A batch of one pair behaves like a single run: its console is echoed and its own status is
    // returned.
    const bool one = results.size() == 1;

    while (done < results.size()) {
        while (next < results.size() && running.size() < static_cast<std::size_t>(cores)) {
            CaseResult& r = results[next];
            std::vector<std::string> args = shared;
            args.insert(args.end(), {"--scenario", r.scenario->file, "--", r.program});
            Child child;
            child.index = next++;
            // A pair that cannot be started gets status 2, so it counts as an error, and is done
            // at once without a Child.
            if (!start_child(exe, args, child)) {
                r.status = 2;
                r.err =
                    std::string("orvale-run: cannot start a run: ") + std::strerror(errno) + "\n";
                ++done;
                continue;
            }
            running.push_back(child);
        }
        // Every remaining pair failed to start; the outer condition then sees done reach the
        // count.
        if (running.empty()) continue;
        std::vector<pollfd> fds;
        for (const Child& c : running) {
            fds.push_back({c.out, POLLIN, 0});
            fds.push_back({c.err, POLLIN, 0});
        }
        // With no timeout, poll returns only on data, end of file (POLLHUP) or a signal; any error
        // other than EINTR leaves the loop.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        for (std::size_t i = 0; i < running.size(); ++i) {
            Child& c = running[i];
            CaseResult& r = results[c.index];
            for (int which = 0; which < 2; ++which) {
                int& fd = which == 0 ? c.out : c.err;
                // The pollfd entries were pushed in pairs, so child i's stdout is at 2*i and its
                // stderr at 2*i+1; a closed descriptor was pushed as -1, which poll ignores.
                if (fd < 0 || fds[2 * i + which].revents == 0) continue;
                char buffer[65536];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    append_capped(which == 0 ? r.out : r.err, buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    ::close(fd);
                    fd = -1;
                }
            }
        }
        // The runs whose outputs have both ended are over: their statuses.
        for (std::size_t i = 0; i < running.size();) {
            Child& c = running[i];
            if (c.out >= 0 || c.err >= 0) {
                ++i;
                continue;
            }
            CaseResult& r = results[c.index];
            int status = 0;
            // waitpid is retried until it succeeds or fails for a reason other than EINTR.
            while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
            }
            // A child killed by a signal reports 128 plus the signal number: SIGKILL (9) gives
            // 137.
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            r.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - c.started).count();
            ++done;
            // i is not advanced, because the next child moves into slot i.
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    std::size_t passed_count = 0;
    std::string report;
    for (const CaseResult& r : results) {
        if (one) {
            // One pair: its console and messages as a run of its own shows them.
            report += r.out;
        }
        if (passed(r)) {
            ++passed_count;
            report += "PASS " + r.program + " [" + r.scenario->name + "]\n";
        } else {
            report += "FAIL " + r.program + " [" + r.scenario->name + "] (exit status " +
                      std::to_string(r.status) + ")\n";
            // Each stderr line is indented by four spaces, and a last line without a newline is
            // still printed: "a\nb" becomes "    a\n    b\n".
            std::size_t start = 0;
            while (start < r.err.size()) {
                const std::size_t end = r.err.find('\n', start);
                report += "    " +
                          r.err.substr(start, end == std::string::npos ? end : end - start) + "\n";
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
    }
    report += std::to_string(passed_count) + " passed, " +
              std::to_string(results.size() - passed_count) + " failed\n";
    OutputFile out("standard output");
    out.use(1);
    out.buffer() = report;
    // A batch of one pair returns that pair's status, and a larger batch with any failure returns
    // 7.
    int status = passed_count == results.size() ? 0
                 : one                          ? results.front().status
                                                : EXIT_SCENARIO_FAILED;
    // A failure to write the report to standard output overrides the status with 2.
    if (!out.flush()) {
        std::fprintf(stderr, "orvale-run: cannot write standard output: %s\n",
                     std::strerror(out.error()));
        status = 2;
    }
    if (!options.junit_file.empty()) {
        OutputFile junit("JUnit report '" + options.junit_file + "'");
        // The comma operator fills the buffer only after open succeeds, and close then flushes it;
        // error() holds whichever step failed.
        const bool ok = junit.open(options.junit_file.c_str()) &&
                        (junit.buffer() = junit_report(results, scenarios), junit.close());
        if (!ok) {
            std::fprintf(stderr, "orvale-run: cannot write %s: %s\n", junit.what().c_str(),
                         std::strerror(junit.error()));
            status = 2;
        }
    }
    return status;
}

} // namespace orvale::cli
