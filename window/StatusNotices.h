#pragma once
// Status bar panel 2: the interpreter's last error when there is one, else
// the latest notice (a program cut at 9999 characters, a file changed on
// disk, ...) until the next command begins. Window thread only.
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace orvale {

class StatusBar;

class StatusNotices {
public:
    // The last error as panel 2 says it ("ERROR: %s in line %d"), with its
    // 1-based program line.
    struct Error {
        QString text;
        int line = 0;
    };
    // Reads the interpreter's last error; nothing when there is none.
    using ErrorSource = std::function<std::optional<Error>()>;

    StatusNotices(StatusBar* bar, ErrorSource error) : bar_(bar), error_(std::move(error)) {}

    std::optional<Error> error() const { return error_(); }
    // `fileName`, when the notice holds one, is what loses its middle
    // should the notice not fit the panel.
    void show(const QString& text, const QString& fileName = QString());
    QString text() const { return notice_; }
    // A command begins: the notice of the command before goes.
    void clear();
    // Panel 2 again: the error when there is one, else the notice.
    void refresh();

private:
    StatusBar* bar_;
    ErrorSource error_;
    QString notice_;         // shown while there is no error
    QString noticeFileName_; // the file name in it
};

} // namespace orvale
