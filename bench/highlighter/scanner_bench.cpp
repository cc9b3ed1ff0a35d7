// Scanner throughput: characters per second over a realistic program,
// walked line by line the way the editor walks it.
#include "program_text.h"

#include "editor/BasicScanner.h"

#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

namespace {

// Splits on CR LF into views of `text`, which must outlive them; the terminators are left out, and
// a final CR LF gives no empty last line because the loop stops once `from` reaches the size.
std::vector<std::string_view> split_lines(const std::string& text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text.data() + from, end - from);
        from = end + 2;
    }
    return lines;
}

void BM_ScanProgram(benchmark::State& state) {
    const std::string text = orvale::bench::program_text(static_cast<int>(state.range(0)));
    const std::vector<std::string_view> lines = split_lines(text);
    orvale::BasicScanner hl;
    for (auto _ : state) {
        std::size_t kinds = 0;
        for (std::string_view line : lines) {
            // Each line is scanned from its start with SetLine, then Next until GetEol; adding
            // every token's kind and position gives DoNotOptimize a value that depends on each
            // token.
            for (hl.SetLine(line); !hl.GetEol(); hl.Next())
                kinds += static_cast<std::size_t>(hl.GetTokenKind()) + hl.GetTokenPos();
        }
        benchmark::DoNotOptimize(kinds);
    }
    // The bytes counted per iteration are the whole text, CR LF included, though the scanner only
    // sees the lines without them.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ScanProgram)->Arg(500)->Arg(10000);

// The keyword look-up alone, over the identifiers of the program.
void BM_KeywordLookup(benchmark::State& state) {
    static const char* const kWords[] = {"PRINT", "A",  "GOTO",   "limit",  "SETB",  "Button",
                                         "DELAY", "x1", "return", "REMARK", "wradc", "T"};
    const orvale::TKeywordSlots slots;
    for (auto _ : state) {
        for (const char* word : kWords) {
            std::size_t len = 0;
            // Both the result and len go through DoNotOptimize, so no look-up can be dropped as
            // unused.
            benchmark::DoNotOptimize(slots.Lookup(word, len));
            benchmark::DoNotOptimize(len);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::size(kWords)));
}
BENCHMARK(BM_KeywordLookup);

} // namespace
