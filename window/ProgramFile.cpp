#include "ProgramFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvale {

LineEnd line_end_style(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') return LineEnd::Lf;
        if (bytes[i] == '\r')
            return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    }
    return LineEnd::CrLf;
}

const char* line_end_text(LineEnd style) {
    switch (style) {
    case LineEnd::Lf:
        return "\n";
    case LineEnd::Cr:
        return "\r";
    case LineEnd::CrLf:
        break;
    }
    return "\r\n";
}

QByteArray with_line_ends(const QByteArray& bytes, LineEnd style) {
    const QByteArray end(line_end_text(style));
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    const char* const text = bytes.constData();
    const qsizetype size = bytes.size();
    // The text between line ends is copied in one piece each.
    qsizetype from = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        out.append(text + from, i - from);
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
        out.append(end);
        from = i + 1;
    }
    out.append(text + from, size - from);
    return out;
}

namespace {

std::runtime_error file_error(const char* what, const QString& name, const QString& reason) {
    return std::runtime_error(QStringLiteral("%1 %2. %3")
                                  .arg(QString::fromLatin1(what), name, reason)
                                  .toLocal8Bit()
                                  .toStdString());
}

// The system's text for errno `code` ("No space left on device").
std::runtime_error system_error(const char* what, const QString& name, int code) {
    return file_error(what, name, qt_error_string(code));
}

// Writes every byte; 0, or the errno of the write that failed.
int write_all(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

// Writes, syncs and closes `fd`; 0, or the errno of the step that failed. A
// full disk may show only when the data reach it, in fsync or close.
int write_and_close(int fd, const QByteArray& bytes, bool regular) {
    int code = write_all(fd, bytes);
    if (code == 0 && ::fsync(fd) != 0 && regular) code = errno;
    if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
    return code;
}

// Writes the file itself: truncated first, so a failure half-way leaves it cut.
void write_in_place(const QString& name, const QByteArray& path, const QByteArray& bytes,
                    bool regular) {
    // A pipe without a reader fails at once instead of waiting for one.
    const int fd =
        ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | (regular ? 0 : O_NONBLOCK));
    if (fd < 0) throw system_error("Cannot create file", name, errno);
    if (const int code = write_and_close(fd, bytes, regular))
        throw system_error("Cannot write file", name, code);
}

} // namespace

QByteArray read_program_file(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw file_error("Cannot open file", name, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw file_error("Cannot read file", name, file.errorString());
    return bytes;
}

std::optional<QByteArray> read_existing_file(const QString& name) {
    struct stat info {};
    if (name.isEmpty() || ::stat(QFile::encodeName(name).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    return read_program_file(name);
}

void write_program_file(const QString& name, const QByteArray& bytes) {
    if (name.isEmpty()) throw std::runtime_error("Cannot create file. No file name was given.");
    // Through a symbolic link to the file it names, so the link stays a link.
    QString target = name;
    const QFileInfo link(name);
    if (link.isSymLink()) target = link.exists() ? link.canonicalFilePath() : link.symLinkTarget();
    const QByteArray path = QFile::encodeName(target);

    struct stat old {};
    if (::stat(path.constData(), &old) != 0) {
        if (errno != ENOENT) throw system_error("Cannot create file", name, errno);
        // A new file: nothing to keep whole. One that fails half-way goes.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) throw system_error("Cannot create file", name, errno);
        if (const int code = write_and_close(fd, bytes, true)) {
            ::unlink(path.constData());
            throw system_error("Cannot write file", name, code);
        }
        return;
    }
    if (S_ISDIR(old.st_mode)) throw system_error("Cannot create file", name, EISDIR);
    if (!S_ISREG(old.st_mode)) return write_in_place(name, path, bytes, false);
    // A file the user may not write (read-only) is not replaced.
    if (::access(path.constData(), W_OK) != 0)
        throw system_error("Cannot create file", name, errno);

    QByteArray temporary = QFile::encodeName(QFileInfo(target).absolutePath()) + '/' +
                           QFile::encodeName(QFileInfo(target).fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        // The folder takes no new file, the file itself is writable.
        if (errno == EACCES || errno == EPERM) return write_in_place(name, path, bytes, true);
        throw system_error("Cannot create file", name, errno);
    }
    // The new file gets the old one's permissions (and, for root, owner).
    (void)::fchmod(fd, old.st_mode & 07777);
    if (::geteuid() == 0) (void)::fchown(fd, old.st_uid, old.st_gid);
    int code = write_and_close(fd, bytes, true);
    if (code == 0 && ::rename(temporary.constData(), path.constData()) != 0) code = errno;
    if (code != 0) {
        ::unlink(temporary.constData());
        throw system_error("Cannot write file", name, code);
    }
}

} // namespace orvale
