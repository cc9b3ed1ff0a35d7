#pragma once
// Program files: 8-bit text, one editor line per text line, no line end after
// the last line. The line ends of the file read last (CR LF, LF or CR) are the
// ones written. Every byte but the line ends passes through unchanged.
#include <QByteArray>
#include <QString>

namespace orvale {

enum class LineEnd { CrLf, Lf, Cr };

// The style of the first line end in `bytes`; CR LF when there is none.
LineEnd line_end_style(const QByteArray& bytes);
const char* line_end_text(LineEnd style);

// Every line end (CR LF, LF or a lone CR) replaced by the style's.
QByteArray with_line_ends(const QByteArray& bytes, LineEnd style);

// The whole file; throws std::runtime_error when it cannot be read.
QByteArray read_program_file(const QString& name);

// Replaces the file through a temporary file in the same folder, so a write
// that fails half-way leaves the old file whole. Throws std::runtime_error
// when the file cannot be written.
void write_program_file(const QString& name, const QByteArray& bytes);

} // namespace orvale
