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

#include <QCheckBox>
#include <QLabel>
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
        // The ADC field the run selected is the highlighted one.
        const auto base = [](QLineEdit* field) {
            return field->palette().color(QPalette::Base).name();
        };
        parts << QStringLiteral("adc ") + base(probe(bench->form->devices()).adc1Field()) + ' ' +
                     base(probe(bench->form->devices()).adc2Field());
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

    // A breakpoint set after the recording, on a line that never ran: the
    // search goes on between the window's events with its progress in the
    // status bar, F2 cancels it and the run stays where it stood; searched
    // to the end, it replays no stretch of the history (every stretch knows
    // its lines) and goes to the oldest statement kept.
    void reverseContinueSearchesInSlicesAndStopsOnF2() {
        bench->loadProgram("FOR J=1 TO 40\r\n"
                           "FOR I=1 TO 20000\r\n"
                           "A=I\r\n"
                           "NEXT\r\n"
                           "NEXT\r\n"
                           "STOP\r\n"
                           "END\r\n"
                           "PRINT \"never\"");
        History& history = bench->run().history();
        history.set_checkpoint_interval(1000, 1000000);
        press(Qt::Key_F9);
        expectPaused();
        const std::int64_t at = bench->run().position();
        QVERIFY(history.checkpoint_count() > 600);
        Debugger& core = bench->run().core();
        window().setSearchSlice(std::chrono::microseconds(0));
        bench->form->debugAids().markers().toggleBreakpoint(7);
        const std::int64_t replayed = history.stretches_replayed();
        pressHistoryKey(Qt::Key_F9);
        QVERIFY(core.reverse_continuing());
        QTRY_VERIFY(notice().startsWith("Reverse continue: searching the history"));
        press(Qt::Key_F2);
        QVERIFY(!core.reverse_continuing());
        QCOMPARE(notice(), QString("Reverse continue cancelled"));
        expectPaused();
        QCOMPARE(bench->run().position(), at);

        pressHistoryKey(Qt::Key_F9);
        QVERIFY(core.reverse_continuing());
        QTRY_VERIFY(!core.reverse_continuing());
        expectPaused();
        QCOMPARE(bench->run().position(), history.first());
        QVERIFY(history.stretches_replayed() - replayed <= 2); // the open stretch, twice
    }

    // Reset at a moment of the past ends the run there: the history's end is
    // that moment, the bar says so, and Step back goes to the statement
    // before it, not to the end of the run recorded before.
    void resetInThePastEndsTheRecordingThere() {
        bench->loadProgram(PASSES);
        const QStringList seen = stepThrough();
        window().historyAction()->trigger();
        for (int i = 0; i < 8; ++i) pressHistoryKey(Qt::Key_F8);
        expectPaused();
        const std::int64_t at = bench->run().position();
        QCOMPARE(at, static_cast<std::int64_t>(seen.size()) - 8);
        press(Qt::Key_F4);
        expectEnded();
        QCOMPARE(bench->run().position(), at);
        QCOMPARE(bench->run().history().end_position(), at);
        QTRY_COMPARE(bar()->text(), QString("statement %1 of %1").arg(at));
        pressHistoryKey(Qt::Key_F8);
        expectPaused();
        QCOMPARE(bench->run().position(), at - 1);
        QCOMPARE(views(), seen[at - 2]);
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
    // dialog, the same echo, while the status bar says values are replayed.
    // The RX box stays as the user (and the live answer) left it.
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
        const auto liveRx = [](QString v) { return v.replace("rx 1", "rx 0"); };
        for (int i = 2; i >= 1; --i) {
            pressHistoryKey(Qt::Key_F8);
            expectPaused();
            QCOMPARE(views(), liveRx(seen[i]));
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

    // The RX box is the user's: ticked at a pause, it stays ticked through
    // Step back and the replay forward, and the run reads it when it gets
    // there live, as a run that never went back.
    void stepBackKeepsTheTickedRxBit() {
        bench->loadProgram("PRINT\r\nSTOP\r\nTSTB R,126\r\nPRINT \"rx \";R\r\nEND");
        press(Qt::Key_F9);
        expectPaused();
        QCheckBox* rx = probe(bench->form->devices()).rxBox();
        rx->setChecked(true);
        pressHistoryKey(Qt::Key_F8);
        expectPaused();
        QCOMPARE(bench->run().position(), 1);
        QVERIFY(rx->isChecked());
        press(Qt::Key_F8);
        expectPaused();
        QVERIFY(rx->isChecked());
        press(Qt::Key_F9);
        expectEnded();
        QVERIFY(bench->console().join('|').contains("rx 1"));
    }

    // A lamp shows exactly one picture, lit or dark, at every moment: after
    // a travel to a moment where it is lit, going forward across its CLRB
    // shows the dark picture.
    void lampsShowOnePictureAcrossTravel() {
        bench->loadProgram(PASSES);
        const QStringList seen = stepThrough();
        DevicePanelProbe devices = probe(bench->form->devices());
        auto pictures = [&devices](int n) {
            return QStringLiteral("%1%2")
                .arg(devices.offPicture(n - 1)->isVisibleTo(devices.outputsPanel()))
                .arg(devices.onPicture(n - 1)->isVisibleTo(devices.outputsPanel()));
        };
        // Statement 4 is DAC A*10 of the first pass: lamp 1 is lit (SETB 1
        // before it), and CLRB 1 is statement 6.
        window().historyAction()->trigger();
        window().historyBar()->slider()->setValue(window().historyBar()->valueOf(4));
        expectPaused();
        QCOMPARE(bench->run().position(), 4);
        QVERIFY(bench->form->devices().outputIsOn(1));
        for (int i = 0; i < 4; ++i) {
            const bool lit = bench->form->devices().outputIsOn(1);
            QCOMPARE(pictures(1), lit ? QString("11") : QString("10"));
            for (int n = 2; n <= 4; ++n) QVERIFY(pictures(n) == "10" || pictures(n) == "11");
            press(Qt::Key_F8);
            expectPaused();
            QCOMPARE(views(), seen[bench->run().position() - 1]);
        }
        QVERIFY(!bench->form->devices().outputIsOn(1));
        QCOMPARE(pictures(1), QString("10"));
    }

    // The ADC selection a moment had is shown there: SETB 128 and CLRB 128
    // select the ADC field, and Step back and forward show each moment's.
    // While the run goes on in the past the status bar keeps saying so.
    void adcSelectionAndPastNoticeFollowTheMoment() {
        bench->loadProgram("A=1\r\nSETB 128\r\nB=2\r\nCLRB 128\r\nC=3\r\nSETB 128\r\nEND");
        const QStringList seen = stepThrough();
        QVERIFY(seen[1].section('\n', 5, 5) != seen[2].section('\n', 5, 5)); // SETB 128
        for (int i = static_cast<int>(seen.size()) - 2; i >= 0; --i) {
            pressHistoryKey(Qt::Key_F8);
            expectPaused();
            QCOMPARE(views(), seen[i]);
        }
        QTRY_VERIFY(notice().startsWith("In the past:"));
        for (int i = 1; i + 1 < seen.size(); ++i) {
            press(Qt::Key_F8);
            expectPaused();
            QCOMPARE(views(), seen[i]);
            QTRY_VERIFY(notice().startsWith("In the past:"));
        }
    }

    // A value typed into the grid in the past drops the recorded future
    // from the board timeline as well: the trace holds the changes before
    // that moment and the ones the changed run made.
    void gridEditInThePastDropsTheTimelinesFuture() {
        QThread* windowThread = QThread::currentThread();
        auto ticks = std::make_shared<std::atomic<std::int64_t>>(0);
        bench->form->board().set_trace_clock([ticks, windowThread] {
            if (QThread::currentThread() == windowThread) return ticks->load();
            return ticks->fetch_add(1000) + 1000;
        });
        probe(bench->form->debugAids()).timelineAction()->trigger();
        bench->loadProgram(PASSES);
        stepThrough();
        const BoardTrace& trace = bench->form->debugAids().trace();
        QCOMPARE(trace.kept(), std::size_t{9});
        // Statement 4 is the first DAC A*10: SETB 1 before it stays.
        window().historyAction()->trigger();
        window().historyBar()->slider()->setValue(window().historyBar()->valueOf(4));
        expectPaused();
        QCOMPARE(bench->run().position(), 4);
        VariablesGrid* grid = window().variablesGrid();
        grid->setFocus();
        grid->setCurrentCell(0, 1);
        QTest::keyClicks(grid, "1");
        QWidget* cell = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(cell) != nullptr);
        QTest::keyClicks(cell, "0");
        QTest::keyClick(cell, Qt::Key_Return);
        press(Qt::Key_F9);
        expectEnded();
        QCOMPARE(bench->variable(0), QString("10"));
        // Lamp 1 on (the first pass), then DAC 100 (A=10); CLRB 10 is no lamp.
        const std::vector<BoardEvent> events = trace.events();
        QCOMPARE(events.size(), std::size_t{2});
        QCOMPARE(events[0].signal, std::uint8_t{0});
        QCOMPARE(events[0].value, std::int16_t{1});
        QCOMPARE(events[1].signal, BoardTrace::DAC_SIGNAL);
        QCOMPARE(events[1].value, std::int16_t{100});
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

    // Going back before Clear Console shows an empty console and says the
    // text is gone; the lines printed after the clear come back whole when
    // the run is moved to its present again.
    void lookingAtThePastKeepsTheConsoleText() {
        bench->loadProgram("10 A=A+1\r\n"
                           "PRINT \"line \";A\r\n"
                           "IF A=3 THEN STOP\r\n"
                           "IF A<6 THEN GOTO 10\r\n"
                           "STOP\r\n"
                           "END");
        press(Qt::Key_F9);
        expectPaused();
        QTRY_VERIFY(bench->console().join('|').contains("line 3"));
        window().clearConsoleButton()->click();
        press(Qt::Key_F9);
        expectPaused();
        QTRY_VERIFY(bench->console().join('|').contains("line 6"));
        const QStringList present = bench->console();
        QVERIFY(!present.join('|').contains("line 3"));
        const std::int64_t end = bench->run().position();

        window().historyAction()->trigger();
        pressHistoryKey(Qt::Key_F9); // no breakpoint: to the start
        expectPaused();
        QCOMPARE(bench->run().position(), 1);
        QVERIFY(notice().startsWith("Console text of this moment was dropped"));
        QVERIFY(!bench->console().join('|').contains("line"));
        QTRY_VERIFY(bar()->slider()->isEnabled());
        dragHandleTo(bar()->slider()->width() - 1);
        expectPaused();
        QCOMPARE(bench->run().position(), end);
        QCOMPARE(bench->console(), present);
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
