// Styling a 10,000-line program in an offscreen QScintilla editor with the
// BASIC lexer: opening it (the text arrives and is styled), and styling the
// whole of it again.
#include "program_text.h"

#include "editor/BasicLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 10000;

void BM_OpenAndStyle(benchmark::State& state) {
    const std::string text = orvale::bench::program_text(kLines);
    QsciScintilla editor;
    editor.setUtf8(false);
    editor.setLexer(new orvale::BasicLexer(&editor));
    for (auto _ : state) {
        editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, text.c_str());
        // The editor asks for the first screen; the lexer styles the whole text.
        editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, 2000L);
        benchmark::DoNotOptimize(editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_OpenAndStyle)->Unit(benchmark::kMillisecond);

void BM_RestyleAll(benchmark::State& state) {
    const std::string text = orvale::bench::program_text(kLines);
    QsciScintilla editor;
    editor.setUtf8(false);
    editor.setLexer(new orvale::BasicLexer(&editor));
    editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, text.c_str());
    for (auto _ : state) {
        editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        benchmark::DoNotOptimize(editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RestyleAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
