// The workbench console model's console_write against a reference of its
// rule: LF starts a line, CR is dropped, a line is closed once it holds more
// than 48 characters. The input is split at NUL bytes into several writes,
// since the state carries over from one write to the next.
#include "fuzz_check.h"
#include "window/ConsoleModel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace orvale;

namespace {

void apply_changes(std::vector<std::string>& view, const ConsoleModel::Changes& changes) {
    if (changes.rebuild) {
        view = changes.lines;
    } else if (!changes.lines.empty()) {
        FUZZ_CHECK(changes.first <= view.size());
        view.resize(changes.first);
        view.insert(view.end(), changes.lines.begin(), changes.lines.end());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ConsoleModel model;
    // Half of the inputs start after a banner, as the workbench does.
    const bool banner = size > 0 && (data[0] & 1);
    std::vector<std::string> want;
    if (banner) {
        model.console_banner();
        want = model.lines();
        FUZZ_CHECK(want.size() == 11 && want[9] == "Orvale Console");
    }
    const std::size_t banner_lines = want.size();
    std::vector<std::string> view; // what a view redrawing from the changes shows
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t nul = input.find('\0', start);
        if (nul == std::string_view::npos) nul = input.size();
        const std::string piece(input.substr(start, nul - start));
        const int count = model.console_write(piece.c_str());
        int expected = 0;
        if (want.empty()) want.emplace_back();
        for (char c : piece) {
            if (c == '\n') want.emplace_back();
            if (c == '\r' || c == '\n') continue;
            ++expected;
            want.back() += c;
            if (want.back().size() > 48) want.emplace_back();
        }
        FUZZ_CHECK(count == expected);
        FUZZ_CHECK(model.console_line() == static_cast<int>(want.size()) - 1);
        // Now and then the view catches up, as it does a moment after a write.
        if (!piece.empty() && (piece[0] & 1)) apply_changes(view, model.take_changes());
        start = nul + 1;
    }
    const std::vector<std::string> lines = model.lines();
    FUZZ_CHECK(lines == want);
    for (std::size_t i = banner_lines; i < lines.size(); ++i) {
        FUZZ_CHECK(lines[i].size() <= ConsoleModel::WRAP_WIDTH + 1);
        FUZZ_CHECK(lines[i].find_first_of("\r\n") == std::string::npos);
    }
    // What the view was handed adds up to the model's lines.
    apply_changes(view, model.take_changes());
    FUZZ_CHECK(view == lines);
    return 0;
}
