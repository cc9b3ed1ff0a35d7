// Typing into a large program, in the real window on the offscreen platform.
//
// A program of --lines lines (400,000 by default, about 62 bytes each) is
// opened as Open does; then keys are typed at the middle, at the start and
// at the end of the text, each timed from the key press until the editor has
// repainted with the new character in it (its styling included). A Backspace
// after each key keeps the text the same size. Then one Run cycle (F9 on the
// unchanged text, to the run's end) is timed.
//
// It measures and prints; it does not judge. Usage:
//   editor_bench [--lines N] [--keys N] [--no-run]
#include "Application.h"
#include "MainWindow.h"
#include "MainWindowProbe.h"
#include "StatusBar.h"
#include "runcontrol/RunControl.h"

#include <Qsci/qsciscintilla.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace orvale;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A program of `lines` lines of the usual kinds (keywords, numbers, strings,
// comments), CR LF ended. It is never run past its first statement: END.
QByteArray large_program(int lines) {
    QByteArray text;
    text.reserve(static_cast<qsizetype>(lines) * 64);
    text.append("END\r\n");
    for (int i = 1; i < lines; ++i) {
        switch (i % 4) {
        case 0:
            text.append("REM line ")
                .append(QByteArray::number(i))
                .append(" of a long program, kept for the bench\r\n");
            break;
        case 1:
            text.append("PRINT \"value of A and B at this point:\";A+B*3;\" units\"\r\n");
            break;
        case 2:
            text.append("IF A>100 THEN A=A-7 ELSE A=A+")
                .append(QByteArray::number(i % 97))
                .append(" : B=B+1 : DAC 1,A\r\n");
            break;
        default:
            text.append("FOR I=1 TO 10 : SETB 3 : DELAY 5 : CLRB 3 : NEXT I : X=X+1\r\n");
            break;
        }
    }
    return text;
}

// Serves the window's events until `done` holds or `limit_ms` passes.
bool serve_until(const std::function<bool()>& done, double limit_ms) {
    QTimer tick;
    tick.start(5);
    const auto start = Clock::now();
    while (!done()) {
        if (ms_since(start) > limit_ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// One key typed where the caret is, timed until the editor's view has been
// painted with it: the key's own handling, then every event it left behind
// (the styling runs as the view paints), then the paint itself.
__attribute__((noinline)) double type_key(QsciScintilla* editor, char key) {
    const long before = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto start = Clock::now();
    QTest::keyClick(editor, key);
    QCoreApplication::processEvents();
    editor->viewport()->repaint();
    const double ms = ms_since(start);
    if (editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) != before + 1)
        std::fprintf(stderr, "the key did not reach the text\n");
    return ms;
}

__attribute__((noinline)) double erase_key(QsciScintilla* editor) {
    const auto start = Clock::now();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    editor->viewport()->repaint();
    return ms_since(start);
}

// One Run of the unchanged text, timed from F9 until the run has ended and
// the window is ready for the next (rsReset).
__attribute__((noinline)) void run_cycle(MainWindow& form, QsciScintilla* editor) {
    RunControl& control = form.runControl();
    const int started = control.threadsStarted();
    const auto start = Clock::now();
    QTest::keyClick(editor, Qt::Key_F9);
    // A finished run saves the text, loads it again and is ready for the
    // next (rsReset).
    const bool ended = serve_until(
        [&] {
            return control.threadsStarted() > started && !control.runAlive() &&
                   control.state() == rsReset;
        },
        120000);
    std::printf("run cycle (F9 to end): %7.1f ms%s\n", ms_since(start),
                ended ? "" : " (did not end)");
}

} // namespace

int main(int argc, char** argv) {
    int lines = 400000, keys = 10;
    bool run = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--lines") && i + 1 < argc)
            lines = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keys") && i + 1 < argc)
            keys = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-run"))
            run = false;
    }
    Application app(argc, argv);
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    auto form = std::make_unique<MainWindow>();
    form->show();
    if (!QTest::qWaitForWindowActive(form.get()))
        std::fprintf(stderr, "the window did not become active\n");
    QsciScintilla* editor = probe(form).editor();

    const QByteArray text = large_program(lines);
    const QString path = folder.filePath(QStringLiteral("large.bas"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.close();
    std::printf("program: %d lines, %.1f MB\n", lines, text.size() / 1e6);

    auto start = Clock::now();
    form->setFileName(path);
    form->runControl().openProgram();
    editor->viewport()->repaint();
    std::printf("open:                 %8.1f ms\n", ms_since(start));
    editor->setFocus();
    QCoreApplication::processEvents();

    struct Place {
        const char* name;
        int line;
    };
    const Place places[] = {{"middle", lines / 2}, {"start", 1}, {"end", lines - 2}};
    bool first = true;
    for (const Place& place : places) {
        editor->setCursorPosition(place.line, 3);
        editor->ensureLineVisible(place.line);
        QCoreApplication::processEvents();
        editor->viewport()->repaint();
        std::vector<double> typed, erased;
        for (int k = 0; k < keys; ++k) {
            const double t = type_key(editor, static_cast<char>('a' + k % 26));
            if (first) {
                // The first key ends the loaded state (a command of its own).
                std::printf("first key:            %8.1f ms\n", t);
                first = false;
            } else {
                typed.push_back(t);
            }
            erased.push_back(erase_key(editor));
        }
        const double worst = typed.empty() ? 0 : *std::max_element(typed.begin(), typed.end());
        std::printf("key at the %-6s     %8.1f ms median, %8.1f ms worst; Backspace %8.1f ms "
                    "median\n",
                    place.name, median(typed), worst, median(erased));
    }

    if (run) run_cycle(*form, editor);
    form->shutDown();
    form.reset();
    return 0;
}
