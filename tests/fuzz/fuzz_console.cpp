// The workbench console model's console_write against a reference of its
// rule: LF starts a line, CR is dropped, a line is closed once it holds more
// than 48 characters. The input is split at NUL bytes into several writes,
// since the state carries over from one write to the next. A view follows
// the model, through take_changes or through take_summary and
// lines(first, count) (both hand over the same record of changes, so one
// view per model), and must end up showing its lines.
#include "fuzz_check.h"
#include "window/ConsoleModel.h"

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

void apply_changes(std::vector<std::string>& view, const ConsoleModel::Changes& changes) {
    if (changes.rebuild) {
        view = changes.lines;
    } else if (!changes.lines.empty()) {
        FUZZ_CHECK(changes.first <= view.size());
        view.resize(changes.first);
        view.insert(view.end(), changes.lines.begin(), changes.lines.end());
    }
}

void apply_summary(std::vector<std::string>& view, const ConsoleModel& model,
                   const ConsoleModel::Summary& s) {
    FUZZ_CHECK(s.count == model.line_count());
    FUZZ_CHECK(s.first <= s.count);
    if (s.rebuild)
        view.clear();
    else
        FUZZ_CHECK(s.first <= view.size());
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
    FUZZ_CHECK(model.console_line() == static_cast<int>(want.size()) - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ConsoleModel model;
    std::vector<std::string> want;
    const unsigned mode = size > 0 ? data[0] : 0;
    // Half of the inputs start after a banner, as the workbench does.
    if (mode & 1) {
        model.console_banner();
        want = model.lines();
        FUZZ_CHECK(want.size() == 11 && want[9] == "Orvale Console");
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

    std::vector<std::string> view;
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
            want = model.lines();
        } else {
            write(model, want, piece);
        }
        // Now and then a view catches up, as it does a moment after a write.
        if (first & 1) catch_up();
        start = nul + 1;
    }
    const std::vector<std::string> lines = model.lines();
    FUZZ_CHECK(lines == want);
    FUZZ_CHECK(model.line_count() == lines.size());
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.size() <= ConsoleModel::WRAP_WIDTH + 1);
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    }
    // What the view was handed adds up to the model's lines.
    catch_up();
    FUZZ_CHECK(view == lines);
    return 0;
}
