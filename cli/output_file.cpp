/*
 * Implements OutputFile over a raw descriptor: open takes ownership of a file it creates, flush
 * writes the whole buffer with repeated write calls, and close flushes before closing an owned
 * descriptor, keeping the first error number.
 */
#include "output_file.h"

#include "run_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orvale::cli {

// A descriptor passed through use, such as standard output, is not owned and stays open.
OutputFile::~OutputFile() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

bool OutputFile::open(const char* path) {
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    owned_ = true;
    return true;
}

bool OutputFile::flush() {
    if (error_ != 0 || fd_ < 0) {
        buffer_.clear();
        return error_ == 0;
    }
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A blocked write interrupted by a signal: give up once the run is
        // to end, otherwise write on.
        if (n < 0 && errno == EINTR && run_signals::ending() == 0) continue;
        // A write that returns 0 bytes sets no errno, so EIO is recorded for it.
        error_ = n < 0 ? errno : EIO;
        buffer_.clear();
        return false;
    }
    buffer_.clear();
    return true;
}

bool OutputFile::close() {
    const bool flushed = flush();
    if (owned_ && fd_ >= 0) {
        const int rc = ::close(fd_);
        // An EINTR from close is not kept as the output's error.
        if (rc != 0 && error_ == 0 && errno != EINTR) error_ = errno;
    }
    fd_ = -1;
    owned_ = false;
    return flushed && error_ == 0;
}

} // namespace orvale::cli
