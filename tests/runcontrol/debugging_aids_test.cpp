// The debugging aids in the real window: breakpoints, run to cursor, the
// pause and error marks, slow motion, the board trace and its export, and a
// file named on the command line.
#include "board/BoardTimeline.h"
#include "CommandLine.h"
#include "Workbench.h"
#include "support/board_trace_vcd.h"
#include "support/WindowSettings.h"

#include <Qsci/qsciscintilla.h>

#include <atomic>

using namespace orvale;
using namespace orvale::testing;

namespace {
// Line 1 (0-based) runs once per pass; three passes.
const QByteArray PASSES = "10 A=A+1\r\nB=A\r\nIF A<3 THEN GOTO 10\r\nC=7\r\nEND";
} // namespace

Q_DECLARE_METATYPE(orvale::TRunState)

class DebuggingAidsTest : public WorkbenchTest {
    Q_OBJECT

    EditorMarkers& markers() { return bench->form->debugAids().markers(); }
    QsciScintilla* editor() { return probe(bench->form).editor(); }
    void caretTo(int line) {
        editor()->setFocus();
        editor()->setCursorPosition(line, 0);
    }
    // The run waits at a pause, with the arrow at `line`.
    void expectPauseAt(int line) {
        // Right after Run the thread may not have left its last pause yet.
        QTRY_VERIFY(bench->state() == rsStopped && bench->run().paused());
        QCOMPARE(markers().currentLine(), line);
        int from = 0, index = 0, to = 0;
        editor()->getSelection(&from, &index, &to, &index);
        QCOMPARE(from, line);
    }

private slots:
    // A breakpoint pauses before the line each time it is reached; Run goes
    // on from there (executing the statement first), and a breakpoint taken
    // away lets the run finish. Ctrl+B in the editor is a command, not an edit.
    void breakpointPausesEachPass() {
        bench->loadProgram(PASSES);
        caretTo(1);
        bench->press(Qt::Key_B, Qt::ControlModifier);
        QVERIFY(markers().hasBreakpoint(1));
        // A shortcut in the editor is a command, not an edit.
        QCOMPARE(bench->state(), rsReset);
        bench->press(Qt::Key_F9);
        for (int pass = 1; pass <= 3; ++pass) {
            expectPauseAt(1);
            QCOMPARE(bench->variable(0), QString::number(pass));
            QCOMPARE(bench->variable(1), QString::number(pass - 1)); // B=A not yet run
            // What changed since the last pause is highlighted, nothing else.
            QVERIFY(probe(bench->form).variablesGrid()->isHighlighted(0));
            QCOMPARE(probe(bench->form).variablesGrid()->isHighlighted(1), pass > 1);
            QVERIFY(!probe(bench->form).variablesGrid()->isHighlighted(2));
            bench->press(Qt::Key_F9);
        }
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->variable(2), QString("7"));
        QCOMPARE(markers().currentLine(), -1);
        // Kept across the run's end and reload, and not in the file.
        QCOMPARE(markers().breakpointLines(), QList<int>{1});
        QCOMPARE(fileBytes(bench->path("NoName.Bas")), PASSES);

        // Step and Reset work from a breakpoint pause as from any pause.
        bench->press(Qt::Key_F9);
        expectPauseAt(1);
        bench->press(Qt::Key_F8);
        expectPauseAt(2);
        bench->press(Qt::Key_F4);
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(markers().currentLine(), -1);
        QCOMPARE(markers().breakpointLines(), QList<int>{1});

        caretTo(1);
        probe(bench->form->debugAids()).toggleBreakpointAction()->trigger();
        QVERIFY(markers().breakpointLines().isEmpty());
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->variable(2), QString("7"));
        QCOMPARE(bench->run().threadsStarted(), 3);
    }

    // A click in the gutter toggles; edits above move the breakpoint with
    // its line, and the run pauses where it moved to.
    void breakpointMovesWithEdits() {
        bench->loadProgram(PASSES);
        const int x = editor()->marginWidth(0) + editor()->marginWidth(1) / 2;
        const int y = editor()->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL) * 3 + 3;
        QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, QPoint(x, y));
        QCOMPARE(markers().breakpointLines(), QList<int>{3});
        // Two lines typed at the top, as the user types them.
        caretTo(0);
        QTest::keyClicks(editor(), "D=1");
        QTest::keyClick(editor(), Qt::Key_Return);
        QTest::keyClicks(editor(), "E=2");
        QTest::keyClick(editor(), Qt::Key_Return);
        QCOMPARE(bench->state(), rsModified);
        QCOMPARE(markers().breakpointLines(), QList<int>{5});
        bench->press(Qt::Key_F9);
        expectPauseAt(5);
        QCOMPARE(bench->variable(0), QString("3"));
        QCOMPARE(bench->variable(2), QString("0"));
        QCOMPARE(markers().breakpointLines(), QList<int>{5});
        // A deleted line hands its breakpoint to the line that takes its
        // place, as the editor does with every marker.
        bench->press(Qt::Key_F4);
        QTRY_COMPARE(bench->state(), rsReset);
        caretTo(5);
        editor()->SendScintilla(QsciScintillaBase::SCI_LINEDELETE);
        QCOMPARE(markers().breakpointLines(), QList<int>{5});
        bench->press(Qt::Key_F9);
        expectPauseAt(5); // END, with C=7 gone
        QCOMPARE(bench->variable(0), QString("3"));
        QCOMPARE(bench->variable(2), QString("0"));
    }

    // Ctrl+F8 runs to the first statement on the caret's line, from the
    // start or from a pause; a target the run never reaches is forgotten.
    void runToCursor() {
        bench->loadProgram(PASSES);
        caretTo(3);
        bench->press(Qt::Key_F8, Qt::ControlModifier);
        expectPauseAt(3);
        QCOMPARE(bench->variable(0), QString("3"));
        QCOMPARE(bench->variable(2), QString("0"));
        // The paused run goes on: Ctrl+F8 in the editor is no edit.
        caretTo(4);
        bench->press(Qt::Key_F8, Qt::ControlModifier);
        expectPauseAt(4);
        QCOMPARE(bench->variable(2), QString("7"));
        QCOMPARE(bench->run().threadsStarted(), 1);
        // Only once: Run goes on to the end, and the next run does not stop.
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->run().threadsStarted(), 2);
        QVERIFY(!bench->run().targets().armed());
    }

    void errorMark_data() {
        QTest::addColumn<QString>("clearedBy");
        QTest::newRow("an edit") << "key";
        QTest::newRow("Run") << "F9";
    }
    // After an error its line gets the mark and the message under it, until
    // the error panel is cleared.
    void errorMark() {
        QFETCH(QString, clearedBy);
        bench->loadProgram("A=1\r\nB=2\r\nGOTO 99\r\nC=3");
        bench->press(Qt::Key_F9);
        QTRY_VERIFY(!bench->errorPanel().isEmpty());
        QCOMPARE(markers().errorLine(), 2);
        QCOMPARE(markers().annotation(2), bench->errorPanel());
        QVERIFY(markers().annotation(2).startsWith("ERROR: "));
        QCOMPARE(markers().currentLine(), -1);
        if (clearedBy == "key")
            QTest::keyClick(editor(), Qt::Key_Right);
        else
            bench->press(Qt::Key_F9);
        QCOMPARE(bench->errorPanel(), QString());
        QCOMPARE(markers().errorLine(), -1);
        QCOMPARE(markers().annotation(2), QString());
    }

    // Animate steps by itself with the arrow and the grid following each
    // statement, until the end; Stop pauses it where it is.
    void animate() {
        bench->loadProgram("A=1\r\nA=2\r\nA=3\r\nEND");
        probe(bench->form->debugAids()).animateAction()->trigger();
        for (int line = 0; line < 3; ++line) {
            QTRY_COMPARE(markers().currentLine(), line);
            QCOMPARE(bench->variable(0), QString::number(line));
        }
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->variable(0), QString("3"));
        QCOMPARE(bench->run().threadsStarted(), 1);
        QVERIFY(!bench->run().targets().armed());

        bench->loadProgram("10 A=A+1\r\nGOTO 10");
        bench->press(Qt::Key_F9, Qt::ControlModifier);
        QTRY_VERIFY(bench->variable(0).toInt() >= 2);
        QCOMPARE(bench->state(), rsRunning);
        bench->press(Qt::Key_F2);
        QTRY_VERIFY(bench->run().paused());
        QCOMPARE(bench->state(), rsStopped);
        const QString held = bench->variable(0);
        QVERIFY(markers().currentLine() >= 0);
        // The pause ends the slow motion: Run goes at full speed again.
        QVERIFY(!bench->run().targets().armed());
        QVERIFY(bench->variable(0) == held);
    }

    // The record of the lamps and the DAC, written as the runner writes it;
    // the test gives the trace its clock: 1000 us per reading.
    void traceExport() {
        auto ticks = std::make_shared<std::atomic<std::int64_t>>(0);
        bench->form->board().set_trace_clock([ticks] { return ticks->fetch_add(1000) + 1000; });
        bench->loadProgram("SETB 1\r\nDAC 100\r\nSETB 3\r\nSETB 1\r\nCLRB 1\r\nDAC -5\r\nEND");
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        const QString path = bench->path("lamps.vcd");
        chooseFile(path);
        probe(bench->form->debugAids()).exportTraceAction()->trigger();
        bench->form->activateWindow(); // back from the file dialog
        QVERIFY(QTest::qWaitForWindowActive(bench->form.get()));
        const QByteArray vcd = fileBytes(path);
        const QByteArray head = vcd.left(vcd.indexOf("$timescale"));
        QVERIFY(head.startsWith("$version Orvale Simulator "));
        QCOMPARE(vcd.mid(head.size()),
                 QByteArray(kBoardTraceDefinitions) + QByteArray("#1000\n1!\n"
                                                                 "#2000\nb0000000001100100 %\n"
                                                                 "#3000\n1#\n"
                                                                 "#5000\n0!\n"
                                                                 "#6000\nb1111111111111011 %\n"));
        // A new run starts a new record from the board as it is: lamp 3 is
        // still on, the DAC at -5.
        bench->loadProgram("CLRB 3\r\nEND");
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        const std::vector<BoardEvent> events = bench->form->debugAids().trace().events();
        QCOMPARE(events.size(), std::size_t(2));
        QCOMPARE(events[0].time_us, 0);
        QCOMPARE(events[0].signal, std::uint8_t(2));
        QCOMPARE(events[0].value, std::int16_t(1));
        QCOMPARE(events[1].value, std::int16_t(0));
        QCOMPARE(bench->form->debugAids().trace().initial_dac(), std::int16_t(-5));
    }

    // The timeline draws the record: lamp 1's row is high after it went on.
    void timelineDrawsTrace() {
        bench->loadProgram("SETB 1\r\nDAC 50\r\nEND");
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        probe(bench->form->debugAids()).timelineAction()->trigger();
        BoardTimeline* chart = bench->form->debugAids().timeline();
        QVERIFY(chart != nullptr && chart->isVisible());
        const QImage image = chart->grab().toImage();
        // Rows: 6 + 28 * n; high at top + 4, low at top + 20.
        const int x = image.width() - 10;
        QCOMPARE(image.pixelColor(x, 6 + 4).green(), 255);    // lamp 1 on
        QCOMPARE(image.pixelColor(x, 6 + 28 + 4).green(), 0); // lamp 2 not
        QCOMPARE(image.pixelColor(x, 6 + 28 + 20).green(), 255);
    }

    // The DAC's scale stands beside the chart, where no trace is drawn over
    // it, and the timeline opens beside the main window, level with its top.
    void timelineLabelsAndPlace() {
        bench->form->move(20, 40);
        bench->loadProgram("DAC 32767\r\nDAC -32768\r\nDAC 32767\r\nDAC -32768\r\nEND");
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        probe(bench->form->debugAids()).timelineAction()->trigger();
        BoardTimeline* chart = bench->form->debugAids().timeline();
        QVERIFY(chart != nullptr && chart->isVisible());

        const QImage image = chart->grab().toImage();
        // The DAC's row: from 6 + 4 * 28 down 76 pixels.
        int textRight = -1, traceLeft = image.width();
        for (int y = 6 + 4 * 28; y < 6 + 4 * 28 + 76; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const bool grey = c.red() == c.green() && c.green() == c.blue() && c.red() >= 90;
                if (grey) textRight = std::max(textRight, x);
                if (c.red() >= 200 && c.green() < 150) traceLeft = std::min(traceLeft, x);
            }
        }
        QVERIFY(textRight >= 0);
        QVERIFY(traceLeft < image.width());
        QVERIFY2(textRight < traceLeft, qPrintable(QString("the scale reaches x = %1, the trace "
                                                           "begins at x = %2")
                                                       .arg(textRight)
                                                       .arg(traceLeft)));

        // Beside the main window wherever the screen has room for it, else
        // at the screen's right edge; on the screen in any case.
        const QRect main = bench->form->frameGeometry();
        const QRect placed = chart->frameGeometry();
        const QRect screen = bench->form->screen()->availableGeometry();
        QVERIFY2(screen.contains(placed),
                 qPrintable(QString("%1,%2").arg(placed.x()).arg(placed.y())));
        const bool room = screen.right() - main.right() > placed.width() ||
                          main.left() - screen.left() > placed.width() ||
                          screen.bottom() - main.bottom() > placed.height() ||
                          main.top() - screen.top() > placed.height();
        if (room)
            QVERIFY(!placed.intersects(main));
        else
            QCOMPARE(placed.right(), screen.right());
        QVERIFY(placed.top() == main.top() || placed.left() == main.left() ||
                placed.top() > main.bottom() || placed.bottom() < main.top());
    }

    void commandLine_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArray>("editorText");
        QTest::addColumn<TRunState>("state");
        QTest::addColumn<bool>("recent"); // among the recent files afterwards
        QTest::newRow("no file") << QString() << QByteArray() << rsIdle << false;
        QTest::newRow("a program") << "given.bas" << QByteArray("A=4\r\nEND") << rsReset << true;
        QTest::newRow("a new name") << "new.bas" << QByteArray() << rsIdle << false;
    }
    // `orvale FILE.bas` opens the file; a name that does not exist yet is a
    // new program that the first save creates.
    void commandLine() {
        QFETCH(QString, argument);
        QFETCH(QByteArray, editorText);
        QFETCH(TRunState, state);
        QFETCH(bool, recent);
        writeFile(bench->path("given.bas"), "A=4\r\nEND");
        QStringList arguments{"orvale"};
        if (!argument.isEmpty()) arguments << argument; // relative to the working folder
        open_command_line_file(*bench->form, arguments);
        QCOMPARE(bench->form->editorBytes(), editorText);
        QCOMPARE(bench->state(), state);
        QCOMPARE(bench->form->fileName(),
                 argument.isEmpty() ? QString("NoName.Bas") : bench->path(argument));
        QCOMPARE(window_settings::recentFiles().contains(bench->path(argument)), recent);
        if (argument == "given.bas") {
            bench->press(Qt::Key_F9);
            QTRY_COMPARE(bench->state(), rsReset);
            QCOMPARE(bench->variable(0), QString("4"));
        }
        if (argument == "new.bas") {
            bench->typeProgram("A=5");
            bench->press(Qt::Key_F9);
            QTRY_COMPARE(bench->state(), rsReset);
            QCOMPARE(fileBytes(bench->path("new.bas")), QByteArray("A=5"));
            QCOMPARE(bench->variable(0), QString("5"));
        }
    }
};

ORVALE_TEST_MAIN(DebuggingAidsTest)
#include "debugging_aids_test.moc"
