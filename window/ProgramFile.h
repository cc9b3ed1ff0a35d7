#pragma once
// Program files: 8-bit text, one editor line per text line, no line end after
// the last line. Every byte passes through unchanged, line ends included:
// lines typed in the editor get the line ends of the file read last (CR LF,
// LF or CR).
#include <QByteArray>
#include <QString>

#include <optional>

namespace orvale {

enum class LineEnd { CrLf, Lf, Cr };

// The style of the first line end in `bytes`; CR LF when there is none.
LineEnd line_end_style(const QByteArray& bytes);
const char* line_end_text(LineEnd style);

// Every line end (CR LF, LF or a lone CR) replaced by the style's.
QByteArray with_line_ends(const QByteArray& bytes, LineEnd style);

// The whole file; throws std::runtime_error when it cannot be read.
QByteArray read_program_file(const QString& name);

// What a regular file holds now, to compare with a text before it is
// written; nothing when there is no such file (a device or a pipe is never
// read). Throws std::runtime_error when the file exists but cannot be read.
std::optional<QByteArray> read_existing_file(const QString& name);

// Replaces a regular file through a temporary file in the same folder, so a
// write that fails half-way leaves the old file whole. Where the folder
// takes no new file but the file itself is writable, and for a target that
// is not a regular file (a device), the file is written in place: a failure
// half-way can then leave it cut. A symbolic link stays and its target is
// written. Throws std::runtime_error with the system's reason ("No space
// left on device", "Permission denied") when the file cannot be written.
void write_program_file(const QString& name, const QByteArray& bytes);

} // namespace orvale
