#pragma once
// Runs the orvale-run executable on a program file with the given options
// and standard input, and collects its exit status and output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvale::test {

struct RunResult {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

inline std::string temp_path(const std::string& name) {
    return testing::TempDir() + "hostile_" + std::to_string(::getpid()) + "_" + name;
}

// Writes `program` to a file and runs the runner on it; the program file is
// always the last argument.
inline RunResult run_runner(std::vector<std::string> args, const std::string& program,
                            const std::string& input = "") {
    const std::string prog = temp_path("prog.bas"), in = temp_path("stdin"),
                      out = temp_path("stdout"), err = temp_path("stderr");
    write_file(prog, program);
    write_file(in, input);
    args.push_back(prog);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd_in = ::open(in.c_str(), O_RDONLY);
        const int fd_out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fd_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd_in, 0);
        ::dup2(fd_out, 1);
        ::dup2(fd_err, 2);
        // A runner that hangs is killed (SIGALRM survives exec) and shows
        // up as status 142 rather than a test that never ends.
        ::alarm(120);
        std::vector<char*> argv{const_cast<char*>(ORVALE_RUN)};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(ORVALE_RUN, argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    RunResult r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = read_file(out);
    r.err = read_file(err);
    std::remove(prog.c_str());
    return r;
}

} // namespace orvale::test
