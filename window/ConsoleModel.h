#pragma once
// The lines of the output console. Program output arrives on the interpreter
// thread and the banners on the window thread; both change this model under
// its lock, so a write never waits for the window. The view copies what
// changed a moment later (see TConsole).
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orvale {

class ConsoleModel {
public:
    // A line is closed once it holds more than this many characters.
    static constexpr std::size_t WRAP_WIDTH = 48;

    // Appends text: LF starts a new line, CR is dropped, a line longer than
    // WRAP_WIDTH is closed. Returns the characters appended (CR, LF not counted).
    int console_write(const char* text);

    // Ten empty lines, "Orvale Ver. <version>", "Output console", two empty lines.
    void startup_banner(std::string_view interpreter_version);
    // Nine empty lines, "Orvale Console", one empty line: Clear Console and New.
    void console_banner();

    std::vector<std::string> lines() const;
    int console_line() const;

    // What the view must redraw: when `rebuild` is set every line, otherwise
    // the lines from `first` on replace the view's lines from `first` on.
    struct Changes {
        bool rebuild = false;
        std::size_t first = 0;
        std::vector<std::string> lines;
    };
    // Hands the changes since the last call to the view and re-arms the
    // notification.
    Changes take_changes();

    // Called (under the model's lock, on the changing thread) at the first
    // change after each take_changes: it must only post a notice, not read
    // the model. Empty to stop notices.
    void set_change_notice(std::function<void()> notice);

private:
    void add_line();
    void mark_changed(std::size_t line);

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::size_t console_line_ = 0; // the line output is appended to
    bool rebuild_ = true;
    std::size_t first_changed_ = 0;
    bool notice_pending_ = false;
    std::function<void()> notice_;
};

} // namespace orvale
