/*
 * Holds the console's text as lines behind a mutex, so a writer thread and the display can share
 * it. Writes and banners record the lowest changed line and call the notice callback once, while
 * the mutex is held. take_changes then hands over every line from that point on, or all lines
 * after a banner, and resets the tracking.
 */
#include "ConsoleModel.h"

#include <algorithm>
#include <limits>

namespace orvale {

namespace {
// This sentinel lets min() accept any real line, and take_changes sends no lines while it stands.
constexpr std::size_t NOTHING_CHANGED = std::numeric_limits<std::size_t>::max();
}

void ConsoleModel::add_line() {
    lines_.emplace_back();
    console_line_ = lines_.size() - 1;
    mark_changed(console_line_);
}

void ConsoleModel::mark_changed(std::size_t line) {
    first_changed_ = std::min(first_changed_, line);
    // The notice fires once per take_changes cycle, however many changes pile up.
    if (!notice_pending_ && notice_) {
        notice_pending_ = true;
        notice_();
    }
}

int ConsoleModel::console_write(const char* text) {
    std::lock_guard lock(mutex_);
    // Only a banner adds the first line; a write before any banner still
    // needs a line to go to.
    if (lines_.empty()) add_line();
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '\n') add_line();
        // '\r' is dropped, and '\n' only starts a line; neither is counted, so "ab\r\n" returns 2.
        if (c == '\r' || c == '\n') continue;
        ++count;
        lines_[console_line_].push_back(c);
        mark_changed(console_line_);
        // A line is broken only once it exceeds WRAP_WIDTH, so a full line holds WRAP_WIDTH + 1
        // characters.
        if (lines_[console_line_].size() > WRAP_WIDTH) add_line();
    }
    return count;
}

void ConsoleModel::startup_banner(std::string_view interpreter_version) {
    std::lock_guard lock(mutex_);
    lines_.clear();
    rebuild_ = true;
    // Ten blank lines come before the title, and the cursor ends on the empty line after it.
    for (int i = 0; i < 10; ++i) add_line();
    add_line();
    lines_.back() = "Orvale Ver. " + std::string(interpreter_version);
    add_line();
    lines_.back() = "Output console";
    add_line();
    add_line();
}

void ConsoleModel::console_banner() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    rebuild_ = true;
    for (int i = 0; i < 9; ++i) add_line();
    add_line();
    lines_.back() = "Orvale Console";
    add_line();
}

std::vector<std::string> ConsoleModel::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

int ConsoleModel::console_line() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(console_line_);
}

ConsoleModel::Changes ConsoleModel::take_changes() {
    std::lock_guard lock(mutex_);
    Changes changes;
    changes.rebuild = rebuild_;
    changes.first = rebuild_ ? 0 : first_changed_;
    if (changes.first < lines_.size())
        changes.lines.assign(lines_.begin() + static_cast<std::ptrdiff_t>(changes.first),
                             lines_.end());
    rebuild_ = false;
    first_changed_ = NOTHING_CHANGED;
    notice_pending_ = false;
    return changes;
}

void ConsoleModel::set_change_notice(std::function<void()> notice) {
    std::lock_guard lock(mutex_);
    notice_ = std::move(notice);
    // Resetting the flag lets the next change reach the new callback.
    notice_pending_ = false;
}

} // namespace orvale
