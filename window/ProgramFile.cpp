#include "ProgramFile.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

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
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            out += end;
        } else if (c == '\n') {
            out += end;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {
std::runtime_error file_error(const char* what, const QString& name, const QString& reason) {
    return std::runtime_error(QStringLiteral("%1 %2. %3")
                                  .arg(QString::fromLatin1(what), name, reason)
                                  .toLocal8Bit()
                                  .toStdString());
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

void write_program_file(const QString& name, const QByteArray& bytes) {
    if (name.isEmpty()) throw std::runtime_error("Cannot create file. No file name was given.");
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        throw file_error("Cannot create file", name, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw file_error("Cannot write file", name, file.errorString());
}

} // namespace orvale
