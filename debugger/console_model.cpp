#include "console_model.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

namespace orvale {

namespace {

// An array left uninitialised (it is written before it is read), as
// std::make_unique_for_overwrite makes it; the browser build's library
// lacks that one.
template <class T> std::unique_ptr<T[]> uninitialised_array(std::size_t size) {
    return std::unique_ptr<T[]>(new T[size]);
}
constexpr std::size_t NOTHING_CHANGED = std::numeric_limits<std::size_t>::max();

std::uint64_t start_of(std::uint64_t line) {
    return line >> 8;
}
std::size_t length_of(std::uint64_t line) {
    return static_cast<std::size_t>(line & 0xFF);
}

// Lines per index block: a power of two of at most an eighth of the budget
// (so that dropping a block keeps most of the lines) and at most 65536.
unsigned block_shift_for(std::size_t line_budget) {
    unsigned shift = 0;
    while (shift < 16 && (std::size_t{2} << shift) <= line_budget / 8) ++shift;
    return shift;
}
} // namespace

ConsoleModel::ConsoleModel(std::size_t line_budget)
    : line_budget_(std::max<std::size_t>(1, line_budget)),
      block_shift_(block_shift_for(line_budget_)) {}

ConsoleModel::~ConsoleModel() {
    if (release_.joinable()) release_.join();
}

std::uint64_t ConsoleModel::text_end() const {
    return text_.chunks.empty()
               ? 0
               : (text_.first_chunk + text_.chunks.size() - 1) * CHUNK + text_.used;
}

void ConsoleModel::clear() {
    if (text_.count == 0) return;
    // Freeing hundreds of megabytes takes the kernel a while; the window
    // thread and the writer only wait for the swap. A clear right after
    // another waits for the first release, which has long finished by then.
    if (release_.joinable()) release_.join();
    try {
        release_ = std::thread([old = std::move(text_)]() mutable { old = Storage{}; });
    } catch (const std::system_error&) {
        // No thread to be had: the storage was freed here instead.
    }
    text_ = Storage{};
}

void ConsoleModel::add_line() {
    if (text_.count == line_budget_) drop_oldest();
    if (text_.count % drop_block() == 0)
        text_.index.push_back(uninitialised_array<std::uint64_t>(drop_block()));
    ++text_.count;
    last_line() = text_end() << 8;
    console_line_ = text_.count - 1;
    mark_changed(console_line_);
}

void ConsoleModel::drop_oldest() {
    const std::size_t block = drop_block();
    text_.index.erase(text_.index.begin());
    text_.count -= block;
    text_.dropped += block;
    console_line_ -= block;
    // The lines that changed since the last take moved up with the rest; a
    // changed line that went is no change to hand over.
    if (first_changed_ != NOTHING_CHANGED)
        first_changed_ = first_changed_ > block ? first_changed_ - block : 0;
    // The chunks before the one the oldest kept line starts in hold only
    // dropped text (all of it when a budget of one block dropped every line).
    // The last chunk stays: the next character goes there.
    const std::uint64_t first_text = text_.count > 0 ? start_of(line_at(0)) : text_end();
    while (text_.chunks.size() > 1 && text_.first_chunk < first_text / CHUNK) {
        text_.chunks.erase(text_.chunks.begin());
        ++text_.first_chunk;
    }
}

void ConsoleModel::append(char c) {
    std::uint64_t& line = last_line();
    const std::size_t length = length_of(line);
    if (text_.chunks.empty() || text_.used == CHUNK) {
        // The last line always ends the text, so it moves whole into the new
        // chunk: no line straddles two.
        auto chunk = uninitialised_array<char>(CHUNK);
        if (length > 0)
            std::memcpy(chunk.get(), text_.chunks.back().get() + (CHUNK - length), length);
        text_.chunks.push_back(std::move(chunk));
        text_.used = length;
        line = (text_end() - length) << 8 | length;
    }
    text_.chunks.back()[text_.used++] = c;
    ++line;
}

void ConsoleModel::mark_changed(std::size_t line) {
    first_changed_ = std::min(first_changed_, line);
    if (!notice_pending_ && notice_) {
        notice_pending_ = true;
        notice_();
    }
}

std::string_view ConsoleModel::line_text(std::size_t index) const {
    const std::uint64_t line = line_at(index);
    const std::size_t length = length_of(line);
    if (length == 0) return {};
    const std::uint64_t start = start_of(line);
    return {text_.chunks[start / CHUNK - text_.first_chunk].get() + start % CHUNK, length};
}

int ConsoleModel::console_write(const char* text) {
    std::lock_guard lock(mutex_);
    // Only a banner adds the first line; a write before any banner still
    // needs a line to go to.
    if (text_.count == 0) add_line();
    if (!redo_.empty()) [[unlikely]]
        use_redo(text);
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '\n') add_line();
        if (c != '\r') ++written_;
        if (c == '\r' || c == '\n') continue;
        ++count;
        append(c);
        mark_changed(console_line_);
        if (length_of(last_line()) > WRAP_WIDTH) add_line();
    }
    return count;
}

void ConsoleModel::startup_banner(std::string_view interpreter_version) {
    std::lock_guard lock(mutex_);
    clear();
    banner_at_ = written_;
    redo_.clear();
    rebuild_ = true;
    for (int i = 0; i < 10; ++i) add_line();
    add_line();
    for (char c : "Orvale Ver. " + std::string(interpreter_version)) append(c);
    add_line();
    for (char c : std::string_view("Output console")) append(c);
    add_line();
    add_line();
}

void ConsoleModel::console_banner() {
    std::lock_guard lock(mutex_);
    clear();
    banner_at_ = written_;
    redo_.clear();
    rebuild_ = true;
    for (int i = 0; i < 9; ++i) add_line();
    add_line();
    for (char c : std::string_view("Orvale Console")) append(c);
    add_line();
}

std::vector<std::string> ConsoleModel::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> all;
    all.reserve(text_.count);
    for (std::size_t i = 0; i < text_.count; ++i) all.emplace_back(line_text(i));
    return all;
}

std::vector<std::string> ConsoleModel::lines(std::size_t first, std::size_t count) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> some;
    for (std::size_t i = first; i < text_.count && i - first < count; ++i)
        some.emplace_back(line_text(i));
    return some;
}

int ConsoleModel::console_line() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(console_line_);
}

std::size_t ConsoleModel::line_count() const {
    std::lock_guard lock(mutex_);
    return text_.count;
}

std::size_t ConsoleModel::dropped_lines() const {
    std::lock_guard lock(mutex_);
    return text_.dropped;
}

ConsoleModel::Summary ConsoleModel::take_summary_locked() {
    Summary summary;
    summary.rebuild = rebuild_;
    summary.first = rebuild_ ? 0 : std::min(first_changed_, text_.count);
    summary.count = text_.count;
    summary.dropped = text_.dropped;
    rebuild_ = false;
    first_changed_ = NOTHING_CHANGED;
    notice_pending_ = false;
    return summary;
}

ConsoleModel::Summary ConsoleModel::take_summary() {
    std::lock_guard lock(mutex_);
    return take_summary_locked();
}

ConsoleModel::Changes ConsoleModel::take_changes() {
    std::lock_guard lock(mutex_);
    const Summary summary = take_summary_locked();
    Changes changes;
    changes.rebuild = summary.rebuild;
    changes.first = summary.first;
    changes.dropped = summary.dropped;
    for (std::size_t i = changes.first; i < text_.count; ++i)
        changes.lines.emplace_back(line_text(i));
    return changes;
}

void ConsoleModel::set_change_notice(std::function<void()> notice) {
    std::lock_guard lock(mutex_);
    notice_ = std::move(notice);
    notice_pending_ = false;
}

} // namespace orvale

namespace orvale {

std::uint64_t ConsoleModel::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::uint64_t ConsoleModel::written_at_banner() const {
    std::lock_guard lock(mutex_);
    return banner_at_;
}

void ConsoleModel::use_redo(const char* text) {
    // Output that repeats the cut text (a run going forward again over its
    // recorded past) uses it up; anything else makes it stale.
    std::size_t n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\r') continue;
        if (n >= redo_.size() || redo_[n] != *p) {
            redo_.clear();
            return;
        }
        ++n;
    }
    redo_.erase(0, n);
}

bool ConsoleModel::truncate_to(std::uint64_t position) {
    std::lock_guard lock(mutex_);
    return cut_locked(position, false);
}

bool ConsoleModel::cut_back_to(std::uint64_t position) {
    std::lock_guard lock(mutex_);
    return cut_locked(position, true);
}

bool ConsoleModel::cut_locked(std::uint64_t position, bool as_far_as_kept) {
    if (position >= written_) return position == written_;
    if (text_.count == 0) return false;
    bool reached = true;
    if (position < banner_at_) {
        // The text before the banner is gone: back to the banner at most.
        if (!as_far_as_kept || banner_at_ >= written_) return false;
        position = banner_at_;
        reached = false;
    }
    // From the last line back: a line's characters, then the line end that
    // began it, which is an LF unless the line before was full (a wrap).
    std::size_t index = text_.count - 1;
    std::uint64_t rest = written_ - position;
    for (;;) {
        const std::size_t length = length_of(line_at(index));
        if (rest <= length) break;
        rest -= length;
        if (index == 0) {
            // The line budget dropped the text there: back to the start
            // of the oldest line kept at most.
            if (!as_far_as_kept) return false;
            rest = length;
            reached = false;
            break;
        }
        if (length_of(line_at(index - 1)) <= WRAP_WIDTH) --rest;
        --index;
    }
    // The text cut, as console_write would take it again.
    std::string cut;
    {
        const std::string_view first = line_text(index);
        cut.append(first.substr(first.size() - rest));
        for (std::size_t i = index + 1; i < text_.count; ++i) {
            if (length_of(line_at(i - 1)) <= WRAP_WIDTH) cut.push_back('\n');
            cut.append(line_text(i));
        }
    }
    // All of it is kept: it is the present's text, which a move forward
    // again must find whole. Its storage goes below, so the text is moved
    // rather than copied.
    redo_.insert(0, cut);
    const std::uint64_t cut_from = written_ - cut.size();

    const std::uint64_t last = line_at(index);
    const std::size_t length = length_of(last) - rest;
    text_.count = index + 1;
    const std::size_t blocks = (text_.count + drop_block() - 1) / drop_block();
    text_.index.resize(blocks);
    line(index) = (start_of(last) << 8) | length;
    if (!text_.chunks.empty()) {
        // The last line ends the text again. An empty line that begins at
        // a chunk's end has no chunk of its own yet.
        std::size_t chunk = start_of(last) / CHUNK - text_.first_chunk;
        std::size_t used = start_of(last) % CHUNK + length;
        if (chunk >= text_.chunks.size()) {
            chunk = text_.chunks.size() - 1;
            used = CHUNK;
        }
        text_.chunks.resize(chunk + 1);
        text_.used = used;
    }
    console_line_ = text_.count - 1;
    written_ = cut_from;
    rebuild_ = true;
    mark_changed(index);
    return reached;
}

bool ConsoleModel::restore_to(std::uint64_t position) {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        if (position <= written_) return position == written_;
        // Characters of the cut text up to `position`.
        const std::uint64_t want = position - written_;
        if (want > redo_.size()) return false;
        text = redo_.substr(0, static_cast<std::size_t>(want));
    }
    console_write(text.c_str()); // uses the same text up
    return true;
}

} // namespace orvale
