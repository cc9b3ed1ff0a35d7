// The workbench console model's console_write against a reference of its
// rule: LF starts a line, CR is dropped, a line is closed once it holds more
// than 48 characters. The input is split at NUL bytes into several writes,
// since the state carries over from one write to the next. A view follows
// the model, through take_changes or through take_summary and
// lines(first, count) (both hand over the same record of changes, so one
// view per model), and must end up showing its lines. Some inputs give the
// model a small line budget: it must then hold the reference's newest
// lines, having dropped the oldest in whole blocks.
#include "fuzz_check.h"
#include "debugger/console_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace orvale;

namespace {

// The model keeps its text in chunks of this size; lines must not tear at
// their edges.
constexpr std::size_t CHUNK = std::size_t{1} << 20;

// A view's copy: its lines and how many lines the model had dropped before
// them when it last caught up.
struct View {
    std::vector<std::string> lines;
    std::size_t dropped = 0;

    // The lines dropped since the last catch-up go from the front.
    void drop_to(std::size_t dropped_now) {
        FUZZ_CHECK(dropped_now >= dropped);
        const std::size_t gone = std::min(lines.size(), dropped_now - dropped);
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(gone));
        dropped = dropped_now;
    }
};

void apply_changes(View& v, const ConsoleModel::Changes& changes) {
    std::vector<std::string>& view = v.lines;
    if (changes.rebuild) {
        view = changes.lines;
        v.dropped = changes.dropped;
        return;
    }
    v.drop_to(changes.dropped);
    if (!changes.lines.empty()) {
        FUZZ_CHECK(changes.first <= view.size());
        view.resize(changes.first);
        view.insert(view.end(), changes.lines.begin(), changes.lines.end());
    }
}

void apply_summary(View& v, const ConsoleModel& model, const ConsoleModel::Summary& s) {
    std::vector<std::string>& view = v.lines;
    FUZZ_CHECK(s.count == model.line_count());
    FUZZ_CHECK(s.dropped == model.dropped_lines());
    FUZZ_CHECK(s.first <= s.count);
    if (s.rebuild) {
        view.clear();
        v.dropped = s.dropped;
    } else {
        v.drop_to(s.dropped);
        FUZZ_CHECK(s.first <= view.size());
    }
    const std::size_t first = s.rebuild ? 0 : s.first;
    view.resize(first);
    const std::vector<std::string> fresh = model.lines(first, s.count - first);
    FUZZ_CHECK(fresh.size() == s.count - first);
    view.insert(view.end(), fresh.begin(), fresh.end());
}

// Writes to the model and to the reference lines.
void write(ConsoleModel& model, std::vector<std::string>& want, const std::string& text) {
    const int count = model.console_write(text.c_str());
    int expected = 0;
    if (want.empty()) want.emplace_back();
    for (char c : text) {
        if (c == '\n') want.emplace_back();
        if (c == '\r' || c == '\n') continue;
        ++expected;
        want.back() += c;
        if (want.back().size() > ConsoleModel::WRAP_WIDTH) want.emplace_back();
    }
    FUZZ_CHECK(count == expected);
    FUZZ_CHECK(model.console_line() + model.dropped_lines() == want.size() - 1);
}

// The model holds the reference's newest lines: as many dropped as whole
// blocks must go to bring the lines within the budget.
void check_kept(const ConsoleModel& model, const std::vector<std::string>& want,
                std::size_t budget) {
    const std::size_t block = model.drop_block();
    const std::size_t over = want.size() > budget ? want.size() - budget : 0;
    const std::size_t dropped = (over + block - 1) / block * block;
    FUZZ_CHECK(model.dropped_lines() == dropped);
    const std::vector<std::string> lines = model.lines();
    FUZZ_CHECK(lines.size() + dropped == want.size());
    FUZZ_CHECK(std::equal(lines.begin(), lines.end(),
                          want.begin() + static_cast<std::ptrdiff_t>(dropped)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const unsigned mode = size > 0 ? data[0] : 0;
    // Half of the inputs with a third byte keep at most 1 to 382 lines.
    const unsigned budget_byte = size > 2 ? data[2] : 0;
    const std::size_t budget =
        budget_byte & 0x80 ? 1 + (budget_byte & 0x7f) * 3 : ConsoleModel::LINE_BUDGET;
    ConsoleModel model(budget);
    std::vector<std::string> want;
    // Half of the inputs start after a banner, as the workbench does.
    if (mode & 1) {
        model.console_banner();
        want.assign(9, std::string());
        want.insert(want.end(), {"Orvale Console", ""});
        check_kept(model, want, budget);
    }
    // One input in 64 first fills the model to just short of its first
    // chunk's end, so that the fuzzed text crosses into the next chunk. The
    // filler has no line ends: the reference takes it in whole lines.
    if ((mode & 0xbe) == 0x3e) {
        std::size_t n = CHUNK - (size > 1 ? data[1] : 0);
        FUZZ_CHECK(model.console_write(std::string(n, 'f').c_str()) == static_cast<int>(n));
        if (want.empty()) want.emplace_back();
        while (n > 0) {
            const std::size_t take = std::min(n, ConsoleModel::WRAP_WIDTH + 1 - want.back().size());
            want.back().append(take, 'f');
            n -= take;
            if (want.back().size() > ConsoleModel::WRAP_WIDTH) want.emplace_back();
        }
    }

    View view;
    const bool by_summary = (mode & 0x40) != 0;
    auto catch_up = [&] {
        if (by_summary)
            apply_summary(view, model, model.take_summary());
        else
            apply_changes(view, model.take_changes());
    };
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t nul = input.find('\0', start);
        if (nul == std::string_view::npos) nul = input.size();
        const std::string piece(input.substr(start, nul - start));
        const unsigned first = piece.empty() ? 0 : static_cast<unsigned char>(piece[0]);
        // A piece that starts with 0xFF stands for Clear Console.
        if (first == 0xFF) {
            model.console_banner();
            want.assign(9, std::string());
            want.insert(want.end(), {"Orvale Console", ""});
        } else {
            write(model, want, piece);
        }
        // Now and then a view catches up, as it does a moment after a write.
        if (first & 1) catch_up();
        start = nul + 1;
    }
    check_kept(model, want, budget);
    const std::vector<std::string> lines = model.lines();
    FUZZ_CHECK(model.line_count() == lines.size());
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.size() <= ConsoleModel::WRAP_WIDTH + 1);
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    }
    // What the view was handed adds up to the model's lines.
    catch_up();
    FUZZ_CHECK(view.lines == lines);
    FUZZ_CHECK(view.dropped == model.dropped_lines());
    return 0;
}
