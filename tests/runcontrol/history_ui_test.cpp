// Going back in time in the real window: Step back (Shift+F8), Reverse
// continue (Shift+F9) and the history bar, driven with keys and the mouse.
// The oracle for every moment is what the window showed when the run first
// reached that statement going forward: the editor's arrow, the grid, the
// lamps, the DAC, the RX bit and the console.
//
// The history keys are pressed with the focus in the editor, where the user
// mostly is: a window shortcut there is no edit and keeps the pause.
#include "console/ConsoleView.h"
#include "board/BoardTimeline.h"
#include "history/HistoryBar.h"
#include "Workbench.h"

#include <QMouseEvent>
#include <QThread>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <random>

using namespace orvale;
using namespace orvale::testing;

namespace {

// Lamps, the DAC, the console and the grid change at almost every statement.
const QByteArray PASSES = "A=0\r\n"
                          "10 A=A+1\r\n"
                          "SETB A\r\n"
                          "DAC A*10\r\n"
                          "PRINT \"pass \";A\r\n"
                          "CLRB A\r\n"
                          "IF A<3 THEN GOTO 10\r\n"
                          "B=A*2\r\n"
                          "END";

// An answer in the middle, which clears the RX bit.
const QByteArray ASKS = "A=5\r\n"
                        "PRINT \"before\"\r\n"
                        "INPUT \"N? \", N\r\n"
                        "B=N+A\r\n"
                        "PRINT \"got \";B\r\n"
                        "END";

} // namespace

class HistoryUiTest : public WorkbenchTest {
    Q_OBJECT

    MainWindowProbe window() { return probe(bench->form); }
    HistoryBar* bar() { return window().historyBar(); }
    QString notice() { return bench->errorPanel(); }

    // What the window shows of the run (the status bar's notices aside).
    QString views() {
        QStringList parts;
        parts << QStringLiteral("line %1").arg(bench->form->debugAids().markers().currentLine());
        QStringList grid;
        for (int i = 0; i < VariablesGrid::ROWS; ++i) grid << bench->variable(i);
        parts << QStringLiteral("grid ") + grid.join(',');
        QString lamps;
        for (int n = 1; n <= 4; ++n) lamps += bench->form->devices().outputIsOn(n) ? '1' : '0';
        parts << QStringLiteral("lamps ") + lamps;
        parts << QStringLiteral("dac ") + bench->form->devices().dacText().trimmed();
        parts << QStringLiteral("rx %1").arg(probe(bench->form->devices()).rxBox()->isChecked());
        parts << QStringLiteral("console ") + bench->console().join('|');
        return parts.join('\n');
    }

    // A history key, as the user presses it while the editor has the focus.
    void pressHistoryKey(int key) {
        focusConsole();
        probe(bench->form).editor()->setFocus();
        bench->press(key, Qt::ShiftModifier);
    }
    void press(int key) {
        focusConsole();
        bench->press(key);
    }
    // The window active again (an input dialog may just have closed) and
    // the focus off the editor.
    void focusConsole() {
        bench->form->activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == bench->form.get());
        window().console()->setFocus();
    }
    void expectPaused() { QTRY_VERIFY(bench->state() == rsStopped && bench->run().paused()); }
    void expectEnded() { QTRY_VERIFY(bench->state() == rsReset && !bench->run().runAlive()); }

    // Steps from the program's first statement to its end, keeping what the
    // window showed at every pause and at the end.
    QStringList stepThrough() {
        QStringList seen;
        press(Qt::Key_F8);
        for (;;) {
            if (bench->state() == rsReset && !bench->run().runAlive()) break;
            if (bench->state() == rsStopped && bench->run().paused()) {
                seen << views();
                press(Qt::Key_F8);
                continue;
            }
            QTest::qWait(1);
        }
        expectEnded();
        seen << views();
        return seen;
    }

    // Drags the history bar's handle to `x` with the mouse.
    void dragHandleTo(int x) {
        QSlider* slider = bar()->slider();
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.subControls = QStyle::SC_SliderHandle;
        const QPoint handle =
            slider->style()
                ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
                .center();
        auto send = [slider](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, slider->mapToGlobal(at), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(slider, &event);
        };
        send(QEvent::MouseButtonPress, handle, Qt::LeftButton);
        const QPoint to(x, handle.y());
        send(QEvent::MouseMove, (handle + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

private slots:
    // Shift+F8 retraces every statement back to the first, each view as it
    // was when the run first came there; F8 then goes forward over the same
    // moments, replaying, and the run ends as it did.
    void stepBackRetracesTheRun() {
        bench->loadProgram(PASSES);
        const QStringList seen = stepThrough();
        QVERIFY(seen.size() > 10);
        QVERIFY(seen.last().contains("pass 3"));
        // From the end (the run is over) back to statement 1.
        for (int i = static_cast<int>(seen.size()) - 2; i >= 0; --i) {
            pressHistoryKey(Qt::Key_F8);
            expectPaused();
            QCOMPARE(views(), seen[i]);
            QCOMPARE(bench->run().position(), i + 1);
        }
        QTRY_VERIFY(notice().startsWith("In the past:"));
        // The oldest statement: nothing before it, said so.
        pressHistoryKey(Qt::Key_F8);
        expectPaused();
        QCOMPARE(views(), seen[0]);
        QCOMPARE(notice(), QString("This is the start of the recorded run"));
        // Forward again: the same moments, then the same end.
        for (int i = 1; i < seen.size(); ++i) {
            press(Qt::Key_F8);
            if (i + 1 < seen.size())
                expectPaused();
            else
                expectEnded();
            QCOMPARE(views(), seen[i]);
        }
    }

    // A run ended by an error: Step back leaves the error's end for the
    // statement that failed, and the error is no longer shown there.
    void stepBackFromAnError() {
        bench->loadProgram("A=7\r\nB=A-7\r\nPRINT \"x\"\r\nC=A/B\r\nEND");
        const QStringList seen = stepThrough();
        QVERIFY(!bench->errorPanel().isEmpty());
        pressHistoryKey(Qt::Key_F8);
        expectPaused();
        QCOMPARE(views(), seen[seen.size() - 2]);
        QCOMPARE(bench->form->interpreter().LastError.load(), ERR_NONE);
        QCOMPARE(bench->form->debugAids().markers().currentLine(), 3);
        // Going forward fails again, as the run did.
        press(Qt::Key_F9);
        expectEnded();
        QVERIFY(bench->errorPanel().startsWith("ERROR"));
        QCOMPARE(views(), seen.last());
    }

    // A run that Stop ended (it did not pause within the grace, being in a
    // long DELAY) can be gone back in as well: from where it ended.
    void stepBackAfterStopEndedTheRun() {
        bench->loadProgram("A=1\r\nSETB 2\r\nB=2\r\n10 DELAY 30000\r\nGOTO 10");
        press(Qt::Key_F9);
        QTRY_VERIFY(bench->form->devices().outputIsOn(2));
        QTest::qWait(200);           // two statements later it waits in the DELAY
        pressHistoryKey(Qt::Key_F8); // not while it runs
        QCOMPARE(notice(), QString("Pause the run (F2) to go back in its history"));
        QVERIFY(bench->run().runAlive() && !bench->run().paused());
        press(Qt::Key_F2);
        QTRY_VERIFY(!bench->run().runAlive());
        QCOMPARE(bench->state(), rsStopped);
        QVERIFY(!bench->run().paused());
        pressHistoryKey(Qt::Key_F8);
        expectPaused();
        QCOMPARE(bench->run().position(), 4); // DELAY: the end came at the GOTO
        QCOMPARE(bench->form->debugAids().markers().currentLine(), 3);
        QCOMPARE(bench->variable(0), QString("1"));
        QCOMPARE(bench->variable(1), QString("2"));
        QVERIFY(bench->form->devices().outputIsOn(2));
        pressHistoryKey(Qt::Key_F8);
        pressHistoryKey(Qt::Key_F8);
        expectPaused();
        QCOMPARE(bench->run().position(), 2);
        QVERIFY(!bench->form->devices().outputIsOn(2)); // before SETB 2
        QCOMPARE(bench->variable(1), QString("0"));
    }

    // Shift+F9 goes back to the latest statement on a breakpoint line, each
    // press one pass further back, and from the first to the run's start.
    void reverseContinueFindsEachBreakpointPass() {
        bench->loadProgram(PASSES);
        bench->form->debugAids().markers().toggleBreakpoint(4); // PRINT
        QStringList passes;
        press(Qt::Key_F9);
        for (int pass = 1; pass <= 3; ++pass) {
            expectPaused();
            passes << views();
            press(Qt::Key_F9);
        }
        expectEnded();
        const QString end = views();
        for (int pass = 3; pass >= 1; --pass) {
            pressHistoryKey(Qt::Key_F9);
            expectPaused();
            QCOMPARE(views(), passes[pass - 1]);
        }
        pressHistoryKey(Qt::Key_F9);
        expectPaused();
        QCOMPARE(bench->run().position(), 1);
        QCOMPARE(bench->form->debugAids().markers().currentLine(), 0);
        // Run goes forward to the breakpoints again, then to the same end.
        for (int pass = 1; pass <= 3; ++pass) {
            press(Qt::Key_F9);
            expectPaused();
            QCOMPARE(views(), passes[pass - 1]);
        }
        press(Qt::Key_F9);
        expectEnded();
        QCOMPARE(views(), end);
    }

    // View > History: the bar follows the pause; dragging its handle with
    // the mouse and its arrow keys move the run to any recorded statement.
    void historyBarMovesToAnyStatement() {
        bench->loadProgram(PASSES);
        const QStringList seen = stepThrough();
        window().historyAction()->trigger();
        QVERIFY(bar()->isVisible());
        QTRY_VERIFY(bar()->slider()->isEnabled());
        QCOMPARE(bar()->slider()->value(), bar()->valueOf(seen.size()));
        QCOMPARE(bar()->text(), QString("statement %1 of %1").arg(seen.size()));

        dragHandleTo(0); // to the start
        expectPaused();
        QCOMPARE(bench->run().position(), 1);
        QCOMPARE(views(), seen[0]);
        QCOMPARE(bar()->slider()->value(), bar()->valueOf(1));

        // Keys on the slider: one statement a press.
        bar()->slider()->setFocus();
        for (int i = 1; i <= 4; ++i) {
            QTest::keyClick(bar()->slider(), Qt::Key_Right);
            expectPaused();
            QCOMPARE(views(), seen[i]);
        }
        // To the far end: the run is over again, as it ended.
        dragHandleTo(bar()->slider()->width() - 1);
        expectEnded();
        QCOMPARE(views(), seen.last());
        // Back into the middle by mouse; the bar says where.
        dragHandleTo(bar()->slider()->width() / 2);
        expectPaused();
        const int at = static_cast<int>(bench->run().position());
        QVERIFY(at > 1 && at < seen.size());
        QCOMPARE(views(), seen[at - 1]);
        QCOMPARE(bar()->text(), QString("statement %1 of %2").arg(at).arg(seen.size()));
        // The picture of the bar in the documentation, when asked for.
        const QString picture = qEnvironmentVariable("ORVALE_HISTORY_PICTURE");
        if (!picture.isEmpty()) QVERIFY(bench->form->grab().save(picture));
    }

    // An answer given live is replayed going forward from the past: no
    // dialog, the same echo, while the status bar says values are replayed;
    // the RX bit shows what the run had read at each moment.
    void forwardAgainReplaysTheAnswer() {
        bench->loadProgram(ASKS);
        probe(bench->form->devices()).rxBox()->setChecked(true);
        QStringList seen;
        press(Qt::Key_F8);
        for (int i = 0; i < 3; ++i) {
            expectPaused();
            seen << views();
            if (i < 2) press(Qt::Key_F8);
        }
        QVERIFY(seen[2].contains("rx 1"));
        answerInput("37");
        press(Qt::Key_F8); // the INPUT
        expectPaused();
        seen << views();
        QVERIFY(seen[3].contains("rx 0"));
        QVERIFY(seen[3].contains("N? 37") || seen[3].contains("37"));
        for (int i = 2; i >= 1; --i) {
            pressHistoryKey(Qt::Key_F8);
            expectPaused();
            QCOMPARE(views(), seen[i]);
        }
        QTRY_VERIFY(notice().startsWith("In the past:"));
        // F8 twice: over the INPUT with its recorded answer, no dialog.
        press(Qt::Key_F8);
        expectPaused();
        press(Qt::Key_F8);
        expectPaused();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(views(), seen[3]);
        press(Qt::Key_F9);
        expectEnded();
        QCOMPARE(bench->variable(1), QString("42"));
        QVERIFY(bench->console().join('|').contains("got 42"));
    }

    // Random moves back and forth, by every means, with a breakpoint set:
    // wherever the run stands afterwards, the views are those of the run's
    // first pass through that statement.
    void randomMovesShowTheRecordedMoment() {
        bench->loadProgram(PASSES);
        const QStringList seen = stepThrough(); // seen[p - 1]: statement p; last: the end
        const int end = static_cast<int>(seen.size());
        bench->form->debugAids().markers().toggleBreakpoint(3); // DAC
        window().historyAction()->trigger();
        std::mt19937 random(7);
        for (int move = 0; move < 80; ++move) {
            const bool over = !bench->run().paused();
            switch (random() % 5) {
            case 0:
                pressHistoryKey(Qt::Key_F8);
                break;
            case 1:
                pressHistoryKey(Qt::Key_F9);
                break;
            case 2:
                window().historyBar()->slider()->setValue(
                    window().historyBar()->valueOf(1 + static_cast<int>(random() % end)));
                break;
            case 3:
                if (!over) press(Qt::Key_F8);
                break;
            default:
                if (!over) press(Qt::Key_F9);
                break;
            }
            QTRY_VERIFY((bench->state() == rsStopped && bench->run().paused()) ||
                        (bench->state() == rsReset && !bench->run().runAlive()));
            const int at = static_cast<int>(bench->run().position());
            QVERIFY2(at >= 1 && at <= end, qPrintable(QString::number(at)));
            QCOMPARE(views(), seen[at - 1]);
        }
    }

    // The board timeline marks the moment shown: the time of the last output
    // change before it. The trace's clock moves 1000 us at each reading by
    // the run, so the changes lie at 1000, 2000, ...
    void timelineMarksTheMoment() {
        QThread* windowThread = QThread::currentThread();
        auto ticks = std::make_shared<std::atomic<std::int64_t>>(0);
        bench->form->board().set_trace_clock([ticks, windowThread] {
            if (QThread::currentThread() == windowThread) return ticks->load();
            return ticks->fetch_add(1000) + 1000;
        });
        probe(bench->form->debugAids()).timelineAction()->trigger();
        BoardTimeline* timeline = bench->form->debugAids().timeline();
        QVERIFY(timeline != nullptr);
        bench->loadProgram(PASSES);
        stepThrough();
        QCOMPARE(timeline->marker(), -1);
        // Statements 3 and 4 are SETB and DAC of the first pass (at 1000 and
        // 2000 us); 5 is PRINT, 6 CLRB (3000 us).
        const struct {
            std::int64_t position, marker;
        } moments[] = {{7, 3000}, {6, 2000}, {5, 2000}, {4, 1000}, {3, 0}};
        window().historyAction()->trigger();
        for (const auto& m : moments) {
            window().historyBar()->slider()->setFocus();
            window().historyBar()->slider()->setValue(window().historyBar()->valueOf(m.position));
            expectPaused();
            QCOMPARE(bench->run().position(), m.position);
            QCOMPARE(timeline->marker(), m.marker);
        }
        // Going forward from the past replays: the trace keeps what the run
        // did live, nothing twice, and the mark goes.
        press(Qt::Key_F9);
        expectEnded();
        QCOMPARE(timeline->marker(), -1);
        QCOMPARE(bench->form->debugAids().trace().kept(), std::size_t{9});
    }

    // A value typed into the grid in the past drops the recorded future:
    // the run goes on live with it, and the status bar says so.
    void gridEditInThePastDropsTheFuture() {
        bench->loadProgram(PASSES);
        const QStringList seen = stepThrough();
        QCOMPARE(bench->variable(1), QString("6"));
        // Back to the statement before B=A*2 ...
        pressHistoryKey(Qt::Key_F8);
        pressHistoryKey(Qt::Key_F8);
        expectPaused();
        QCOMPARE(views(), seen[seen.size() - 3]);
        // ... where A becomes 10.
        VariablesGrid* grid = window().variablesGrid();
        grid->setFocus();
        grid->setCurrentCell(0, 1);
        // The first key opens the cell editor, the other goes to it.
        QTest::keyClicks(grid, "1");
        QWidget* cell = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(cell) != nullptr);
        QTest::keyClicks(cell, "0");
        QTest::keyClick(cell, Qt::Key_Return);
        QTRY_VERIFY(notice().startsWith("Changed in the past"));
        press(Qt::Key_F9);
        expectEnded();
        QCOMPARE(bench->variable(1), QString("20"));
        QTRY_VERIFY(notice().startsWith("Changed in the past"));
        // The new history holds the changed run. Two steps back is B=A*2,
        // as it stood before the value was typed; going forward replays the
        // typed value there.
        pressHistoryKey(Qt::Key_F8);
        pressHistoryKey(Qt::Key_F8);
        expectPaused();
        QCOMPARE(views(), seen[seen.size() - 3]);
        press(Qt::Key_F8);
        expectPaused();
        QCOMPARE(bench->variable(0), QString("10"));
        QCOMPARE(bench->variable(1), QString("20"));
    }

    // What cannot be shown is said: console text dropped by Clear Console,
    // and history older than the budget kept.
    void limitsAreSaidPlainly() {
        bench->loadProgram("PRINT \"one\"\r\nPRINT \"two\"\r\nA=1\r\nEND");
        press(Qt::Key_F8);
        for (int i = 0; i < 2; ++i) {
            expectPaused();
            press(Qt::Key_F8);
        }
        expectPaused();
        QVERIFY(bench->console().contains("two"));
        window().clearConsoleButton()->click();
        pressHistoryKey(Qt::Key_F8); // before "two" was printed
        expectPaused();
        QCOMPARE(bench->run().position(), 2);
        QVERIFY(notice().startsWith("Console text of this moment was dropped"));
        // Nothing of another moment: neither line shows.
        QVERIFY(!bench->console().contains("two"));
        QVERIFY(!bench->console().contains("one"));
        press(Qt::Key_F4);
        expectEnded();

        // A history of a few checkpoints only: the oldest go.
        History& history = bench->run().history();
        history.set_checkpoint_interval(100, 1000000);
        history.set_budget(4 * sizeof(InterpreterState));
        bench->loadProgram("10 A=A+1\r\nIF A<5000 THEN GOTO 10\r\nEND");
        press(Qt::Key_F9);
        expectEnded();
        const std::int64_t first = history.first();
        QVERIFY(first > 1);
        pressHistoryKey(Qt::Key_F9); // no breakpoint: to the oldest kept
        expectPaused();
        QCOMPARE(bench->run().position(), first);
        QVERIFY(notice().startsWith("Oldest statement kept"));
        pressHistoryKey(Qt::Key_F8);
        QCOMPARE(notice(),
                 QString("History before statement %1 was dropped (memory budget)").arg(first));
        QCOMPARE(bench->run().position(), first);
        // Three pause points a pass (A=A+1, IF, GOTO), A=A+1 the first.
        QCOMPARE(bench->variable(0), QString::number((first + 1) / 3));
    }

    // Debug > Record history off: runs are not recorded, Shift+F8 leaves
    // the pause alone and says why; the choice is kept for the next start.
    void recordingOffKeepsNoHistory() {
        QAction* record = window().recordHistoryAction();
        QVERIFY(record->isCheckable());
        QVERIFY(record->isChecked()); // on at a first start
        record->trigger();
        QVERIFY(!record->isChecked());
        QVERIFY(!QSettings("orvale", "orvale").value("debug/recordHistory").toBool());
        bench->loadProgram(PASSES);
        press(Qt::Key_F8);
        expectPaused();
        press(Qt::Key_F8);
        expectPaused();
        const QString here = views();
        pressHistoryKey(Qt::Key_F8);
        QTest::qWait(50);
        QCOMPARE(views(), here);
        QVERIFY(bench->run().paused());
        QVERIFY(!bench->run().canTravel());
        press(Qt::Key_F9);
        expectEnded();
        pressHistoryKey(Qt::Key_F8);
        QCOMPARE(notice(), QString("No history: the last run was not recorded"));

        MainWindow next; // a new start keeps the choice
        QVERIFY(!probe(next).recordHistoryAction()->isChecked());
        next.shutDown();
    }
};

ORVALE_TEST_MAIN(HistoryUiTest)
#include "history_ui_test.moc"
