#pragma once
// An output of orvale-run (the console, --trace, --vcd, --vars): text is
// gathered in memory and written with one system call per flush, and every
// write is checked. A failed write keeps its reason; the caller decides
// how the run ends.
#include <string>

namespace orvale::cli {

class OutputFile {
public:
    // `what` names the output in messages: "trace file 'x'".
    explicit OutputFile(std::string what) : what_(std::move(what)) {}
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or empties the file; false (with error()) when it cannot.
    bool open(const char* path);
    // Writes to a descriptor the process already has (standard output).
    void use(int fd) { fd_ = fd; }
    bool is_open() const { return fd_ >= 0; }

    // Text to append; flushed by the owner.
    std::string& buffer() { return buffer_; }
    bool has_pending() const { return !buffer_.empty(); }

    // Writes what the buffer holds. False when a write failed: error() is
    // the system's error number (EINTR: a signal or the timeout came while
    // the write was blocked). After a failure the output takes no more
    // writes and the buffer is dropped.
    bool flush();
    // Flushes and closes; false when either failed.
    bool close();

    int error() const { return error_; }
    bool failed() const { return error_ != 0; }
    const std::string& what() const { return what_; }

private:
    std::string what_;
    std::string buffer_;
    int fd_ = -1;
    bool owned_ = false;
    int error_ = 0;
};

} // namespace orvale::cli
