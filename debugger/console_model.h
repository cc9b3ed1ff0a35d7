#pragma once
// The lines of the output console. Program output arrives on the interpreter
// thread and the banners on the window thread; both change this model under
// its lock, so a write never waits for the window. The view reads what it
// shows from here a moment later (see ConsoleView).
//
// Only the last line ever changes (output always goes to the line added
// last), so the characters of all lines lie one after the other in large
// chunks and a line is an offset and a length: a console of a million lines
// costs its characters plus 8 bytes a line. Clearing hands the old chunks to
// a thread that frees them, so it takes the same short time however many
// lines a program printed.
//
// A program that prints without end must not take the machine's memory: the
// console keeps the newest LINE_BUDGET lines. Past that the oldest lines go
// in blocks (a block of the index and the chunks only they used), and the
// model counts them; line 0 is the oldest line kept.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvale {

class ConsoleModel {
public:
    // The lines kept: at most about 58 MB (49 characters and 8 bytes a line).
    static constexpr std::size_t LINE_BUDGET = 1'000'000;

    // `line_budget`: the most lines kept (at least 1). The oldest lines are
    // dropped in blocks of drop_block() lines, so a console past its budget
    // keeps between line_budget - drop_block() + 1 and line_budget lines.
    explicit ConsoleModel(std::size_t line_budget = LINE_BUDGET);
    ~ConsoleModel();
    ConsoleModel(const ConsoleModel&) = delete;
    ConsoleModel& operator=(const ConsoleModel&) = delete;

    // A line is closed once it holds more than this many characters.
    static constexpr std::size_t WRAP_WIDTH = 48;

    // Appends text: LF starts a new line, CR is dropped, a line longer than
    // WRAP_WIDTH is closed. Returns the characters appended (CR, LF not counted).
    int console_write(const char* text);

    // Ten empty lines, "Orvale Ver. <version>", "Output console", two empty lines.
    void startup_banner(std::string_view interpreter_version);
    // Nine empty lines, "Orvale Console", one empty line: Clear Console and New.
    void console_banner();

    // The lines kept; line 0 is the oldest.
    std::vector<std::string> lines() const;
    int console_line() const;
    std::size_t line_count() const;
    // How many lines were dropped before line 0 since the last banner.
    std::size_t dropped_lines() const;
    std::size_t drop_block() const { return std::size_t{1} << block_shift_; }
    // Lines first .. first + count - 1 (as many of them as exist).
    std::vector<std::string> lines(std::size_t first, std::size_t count) const;

    // What changed since the last take: when `rebuild` is set every line,
    // otherwise the lines from `first` on, after the lines dropped since the
    // last take went from the front. `count` is the number of lines now,
    // `dropped` the number dropped before line 0 since the last banner.
    struct Summary {
        bool rebuild = false;
        std::size_t first = 0;
        std::size_t count = 0;
        std::size_t dropped = 0;
    };
    // Re-arms the notification; the view calls it and reads only the lines
    // it shows.
    Summary take_summary();

    // The summary with the changed lines themselves: a copy's first lines
    // go as far as `dropped` grew, then the lines from `first` on replace
    // the copy's lines from `first` on. For a consumer that keeps a copy of
    // every line.
    struct Changes {
        bool rebuild = false;
        std::size_t first = 0;
        std::size_t dropped = 0;
        std::vector<std::string> lines;
    };
    Changes take_changes();

    // Going back in time. written(): the characters console_write took since
    // the model was made, every byte but CR (LF counts); banners do not
    // count. truncate_to cuts the text back to what it was when written()
    // was `position` and keeps what it cut, so that restore_to can put it
    // back; output that repeats the kept text uses it up, other output drops
    // it; all of the cut text is kept (it is the present's). Both return
    // false, changing nothing, when the text at `position` is no longer
    // there (a banner or the line budget dropped it, or the kept text does
    // not reach that far).
    std::uint64_t written() const;
    bool truncate_to(std::uint64_t position);
    bool restore_to(std::uint64_t position);
    // As truncate_to, but when the text at `position` is gone it cuts back
    // as far as text is kept (the banner, the oldest line kept) and returns
    // false: the console shows nothing the moment did not have, and all the
    // text cut is kept for restore_to.
    bool cut_back_to(std::uint64_t position);
    // The written() count of the last banner: text before it is gone.
    std::uint64_t written_at_banner() const;

    // Called (under the model's lock, on the changing thread) at the first
    // change after each take: it must only post a notice, not read the
    // model. Empty to stop notices.
    void set_change_notice(std::function<void()> notice);

private:
    static constexpr std::size_t CHUNK = std::size_t{1} << 20;

    // The lines' text and their index.
    struct Storage {
        // Each line: its first character's offset in the text since the
        // last clear (shifted left by 8) and its length (low 8 bits, at most
        // WRAP_WIDTH + 1).
        std::vector<std::unique_ptr<std::uint64_t[]>> index;
        std::size_t count = 0;   // lines kept
        std::size_t dropped = 0; // lines dropped before the first kept one
        std::vector<std::unique_ptr<char[]>> chunks;
        std::size_t first_chunk = 0; // the number of chunks[0] in the text
        std::size_t used = 0;        // characters in the last chunk
    };

    void clear();
    void add_line();
    void append(char c); // to the last line
    void drop_oldest();  // the oldest index block and the chunks only it used
    void mark_changed(std::size_t line);
    Summary take_summary_locked();
    void use_redo(const char* text);
    bool cut_locked(std::uint64_t position, bool as_far_as_kept);
    std::string_view line_text(std::size_t index) const;
    std::uint64_t text_end() const;

    std::uint64_t& line(std::size_t index) {
        return text_.index[index >> block_shift_][index & (drop_block() - 1)];
    }
    std::uint64_t line_at(std::size_t index) const {
        return text_.index[index >> block_shift_][index & (drop_block() - 1)];
    }
    std::uint64_t& last_line() { return line(text_.count - 1); }

    const std::size_t line_budget_;
    const unsigned block_shift_; // lines per index block, which is what goes at once
    mutable std::mutex mutex_;
    Storage text_;
    std::thread release_;          // frees the storage of the last clear
    std::size_t console_line_ = 0; // the line output is appended to
    std::uint64_t written_ = 0;    // see written()
    std::uint64_t banner_at_ = 0;  // written_ at the last banner
    std::string redo_;             // text cut by truncate_to, nearest first
    bool rebuild_ = true;
    std::size_t first_changed_ = 0;
    bool notice_pending_ = false;
    std::function<void()> notice_;
};

} // namespace orvale
