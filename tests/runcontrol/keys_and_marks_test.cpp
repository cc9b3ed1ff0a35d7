// What the user's keys do to a run in the real window: shortcuts keep a
// pause, edits end it; the marks, the grid and slow motion follow the run's
// end; the status bar's caret and notice panels; a program cut at 9999
// characters.
#include "Workbench.h"

#include <Qsci/qsciscintilla.h>
#include <QMenu>
#include <QMenuBar>

using namespace orvale;
using namespace orvale::testing;

namespace {
const QByteArray THREE = "A=1\r\nA=2\r\nA=3\r\nEND";
} // namespace

class KeysAndMarksTest : public WorkbenchTest {
    Q_OBJECT

    EditorMarkers& markers() { return bench->form->debugAids().markers(); }
    QsciScintilla* editor() { return probe(bench->form).editor(); }
    VariablesGrid* grid() { return probe(bench->form).variablesGrid(); }
    QString panel(int index) { return probe(bench->form).statusBar()->panelText(index); }
    // Paused before line `line` (0-based), the line marked and selected.
    void pauseAt(int line) {
        QTRY_VERIFY(bench->state() == rsStopped && bench->run().paused());
        QTRY_COMPARE(markers().currentLine(), line);
        QVERIFY(editor()->hasSelectedText());
    }
    // Types into the value cell of `row` and presses `key`, as the user does.
    void typeIntoGrid(int row, const QString& text, Qt::Key key) {
        grid()->setFocus();
        grid()->scrollToItem(grid()->item(row, 1));
        const QRect rect = grid()->visualItemRect(grid()->item(row, 1));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, rect.center());
        QWidget* cell = QApplication::focusWidget();
        QVERIFY(cell != nullptr && cell != grid());
        QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cell, text);
        QTest::keyClick(cell, key);
    }

private slots:
    void keysInThePausedEditor_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("keepsPause");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << none << true;
        QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << none << true;
        QTest::newRow("Alt alone") << int(Qt::Key_Alt) << none << true;
        QTest::newRow("Meta alone") << int(Qt::Key_Meta) << none << true;
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << ctrl << true;
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << true;
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << ctrl << true;
        QTest::newRow("Ctrl+0") << int(Qt::Key_0) << ctrl << true;
        QTest::newRow("cursor right") << int(Qt::Key_Right) << none << false;
        QTest::newRow("Home") << int(Qt::Key_Home) << none << false;
        QTest::newRow("a letter") << int(Qt::Key_X) << none << false;
        QTest::newRow("Ctrl+L, no menu's") << int(Qt::Key_L) << ctrl << false;
    }
    // A modifier alone and a menu shortcut are no edit: the pause they are
    // meant for stays. Every other key ends it as an edit, and the pause's
    // selection goes first, so a typed letter does not replace the line.
    void keysInThePausedEditor() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, keepsPause);
        bench->loadProgram(THREE);
        bench->press(Qt::Key_F8);
        pauseAt(0);
        bench->press(Qt::Key_F8);
        pauseAt(1);
        editor()->setFocus();
        QTest::keyClick(editor(), static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
        if (keepsPause) {
            QCOMPARE(bench->state(), rsStopped);
            QVERIFY(bench->run().paused());
            QCOMPARE(markers().currentLine(), 1);
            // A breakpoint set at a pause counts from the next statement on:
            // taken away again, the run goes on to its end.
            if (key == Qt::Key_B) QTest::keyClick(editor(), Qt::Key_B, Qt::ControlModifier);
            bench->press(Qt::Key_F9); // and the run goes on from there
            QTRY_COMPARE(bench->state(), rsReset);
            QCOMPARE(bench->variable(0), QString("3"));
        } else {
            QCOMPARE(bench->state(), rsModified);
            QTRY_VERIFY(!bench->run().runAlive());
            QCOMPARE(markers().currentLine(), -1);
            if (key == Qt::Key_X) QCOMPARE(editor()->text(1), QString("xA=2\r\n"));
        }
    }

    // Ctrl+B and Ctrl+F8 in the editor serve the paused run they are for.
    void breakpointAndRunToCursorFromAPause() {
        bench->loadProgram("A=1\r\nA=2\r\nA=3\r\nA=4\r\nEND");
        bench->press(Qt::Key_F8);
        pauseAt(0);
        editor()->setFocus();
        editor()->setCursorPosition(3, 0);
        QTest::keyClick(editor(), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(markers().hasBreakpoint(3));
        editor()->setCursorPosition(2, 0);
        QTest::keyClick(editor(), Qt::Key_F8, Qt::ControlModifier);
        pauseAt(2);
        QCOMPARE(bench->variable(0), QString("2"));
        bench->press(Qt::Key_F9);
        pauseAt(3); // the breakpoint
        QCOMPARE(bench->run().threadsStarted(), 1);
    }

    void marksGoWhenThePausedRunEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("an edit") << "edit";
        QTest::newRow("Reset") << "reset";
        QTest::newRow("New") << "new";
        QTest::newRow("Open") << "open";
        QTest::newRow("the end") << "end";
        QTest::newRow("an error") << "error";
    }
    // The arrow and the pause's line selection stay only while the run is
    // paused; after an error only the error line is marked.
    void marksGoWhenThePausedRunEnds() {
        QFETCH(QString, how);
        writeFile(bench->path("other.bas"), "B=1\r\nEND");
        bench->loadProgram("A=1\r\nA=2\r\nA=3\r\nIF B=1 THEN GOTO 99\r\nEND");
        bench->press(Qt::Key_F8);
        pauseAt(0);
        bench->press(Qt::Key_F8);
        pauseAt(1);
        if (how == "error") typeIntoGrid(1, "1", Qt::Key_Return); // B=1: on to the error
        if (how == "edit") {
            editor()->setFocus();
            QTest::keyClick(editor(), Qt::Key_Right);
        } else if (how == "reset") {
            bench->press(Qt::Key_F4);
        } else if (how == "new") {
            probe(bench->form).newAction()->trigger();
        } else if (how == "open") {
            chooseFile(bench->path("other.bas"));
            probe(bench->form).openButton()->click();
        } else {
            bench->press(Qt::Key_F9);
        }
        QTRY_VERIFY(!bench->run().runAlive());
        QCOMPARE(markers().currentLine(), -1);
        QVERIFY(!editor()->hasSelectedText());
        QCOMPARE(markers().errorLine(), how == "error" ? 3 : -1);
    }

    // An arrow drawn by slow motion goes when an edit ends the run.
    void arrowGoesWhenAnEditEndsAnimation() {
        bench->loadProgram("10 A=A+1\r\nGOTO 10");
        bench->press(Qt::Key_F9, Qt::ControlModifier);
        QTRY_VERIFY(markers().currentLine() >= 0);
        editor()->setFocus();
        QTest::keyClick(editor(), Qt::Key_Down);
        QTRY_VERIFY(!bench->run().runAlive());
        QCOMPARE(markers().currentLine(), -1);
    }

    void animationEndsWithThePause_data() {
        QTest::addColumn<QString>("pausedBy");
        QTest::newRow("Stop") << "stop";
        QTest::newRow("an edit") << "edit";
        QTest::newRow("a breakpoint") << "breakpoint";
    }
    // Slow motion lasts until the run pauses: the next Run goes at full
    // speed (6000 statements, 20 minutes at the slow pace).
    void animationEndsWithThePause() {
        QFETCH(QString, pausedBy);
        bench->loadProgram("10 A=A+1\r\nIF A<3000 THEN GOTO 10\r\nB=1\r\nEND");
        if (pausedBy == "breakpoint") {
            editor()->setCursorPosition(1, 0);
            probe(bench->form->debugAids()).toggleBreakpointAction()->trigger();
        }
        bench->press(Qt::Key_F9, Qt::ControlModifier); // Animate
        QTRY_VERIFY(bench->variable(0).toInt() >= 2 || pausedBy == "breakpoint");
        if (pausedBy == "stop") bench->press(Qt::Key_F2);
        if (pausedBy == "edit") {
            editor()->setFocus();
            QTest::keyClick(editor(), Qt::Key_Down);
            QTRY_VERIFY(!bench->run().runAlive());
        } else {
            QTRY_VERIFY(bench->state() == rsStopped && bench->run().paused());
        }
        if (pausedBy == "breakpoint") {
            editor()->setCursorPosition(1, 0);
            probe(bench->form->debugAids()).toggleBreakpointAction()->trigger();
            QVERIFY(markers().breakpointLines().isEmpty());
        }
        bench->press(Qt::Key_F9);
        QTRY_COMPARE_WITH_TIMEOUT(bench->state(), rsReset, 20000);
        QCOMPARE(bench->variable(1), QString("1"));
    }

    // Animate is in the Debug menu with Ctrl+F9, no longer on the tool strip,
    // whose seven buttons keep their places.
    void animateInTheDebugMenu() {
        QAction* animate = probe(bench->form->debugAids()).animateAction();
        QCOMPARE(animate->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));
        bool inDebugMenu = false;
        for (QAction* menu : bench->form->menuBar()->actions())
            if (menu->text() == "Debug") inDebugMenu = menu->menu()->actions().contains(animate);
        QVERIFY(inDebugMenu);
        const QList<QToolButton*> buttons =
            probe(bench->form).toolStrip()->findChildren<QToolButton*>();
        QCOMPARE(buttons.size(), 7);
        QList<int> tops;
        for (QToolButton* button : buttons) tops << button->y();
        std::sort(tops.begin(), tops.end());
        QCOMPARE(tops, (QList<int>{8, 36, 68, 96, 124, 152, 192}));
    }

    // Escape drops the edit in progress: a later Enter stores nothing.
    void escapeCancelsAGridEdit() {
        bench->loadProgram(THREE);
        bench->press(Qt::Key_F8);
        pauseAt(0);
        typeIntoGrid(2, "12", Qt::Key_Escape);
        QCOMPARE(bench->variable(2), QString("0"));
        MessageBoxAnswer box;
        QTest::keyClick(grid(), Qt::Key_Return);
        QVERIFY(!box.seen());
        // A value typed at a pause takes effect as the run goes on.
        bench->press(Qt::Key_F8);
        pauseAt(1);
        QCOMPARE(bench->form->interpreter().variables.get(2), std::int16_t(0));
        // The next edit is stored as always.
        typeIntoGrid(2, "13", Qt::Key_Return);
        bench->press(Qt::Key_F8);
        pauseAt(2);
        QCOMPARE(bench->form->interpreter().variables.get(2), std::int16_t(13));
    }

    // The changed mark compares values: a stored "$10" that stays 16 and a
    // rejected text are no change; a change of the program is one.
    void changedMarkComparesValues() {
        bench->loadProgram("C=C\r\nC=7\r\nEND");
        bench->press(Qt::Key_F8);
        pauseAt(0);
        typeIntoGrid(0, "$10", Qt::Key_Return);
        {
            MessageBoxAnswer box;
            typeIntoGrid(1, "abc", Qt::Key_Return);
            QTRY_VERIFY(box.seen());
            QCOMPARE(box.text(), QString("'abc' is not a valid integer value"));
        }
        bench->form->activateWindow(); // back from the error box
        QVERIFY(QTest::qWaitForWindowActive(bench->form.get()));
        if (QWidget* cell = QApplication::focusWidget(); cell != nullptr && cell != grid())
            QTest::keyClick(cell, Qt::Key_Escape);
        typeIntoGrid(2, "7", Qt::Key_Return);
        bench->press(Qt::Key_F8);
        pauseAt(1);
        QCOMPARE(bench->form->interpreter().variables.get(0), std::int16_t(16));
        QCOMPARE(bench->variable(0), QString("16"));
        QVERIFY(!grid()->isHighlighted(0));
        QVERIFY(!grid()->isHighlighted(1));
        QVERIFY(!grid()->isHighlighted(2));
        bench->press(Qt::Key_F8);
        pauseAt(2);
        QVERIFY(!grid()->isHighlighted(2)); // C=7 wrote the 7 it had
        QVERIFY(!grid()->isHighlighted(0));
    }

    void gridShowsTheValuesTheRunEndedWith_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("endedBy");
        QTest::newRow("an error") << QByteArray("A=5\r\nB=6\r\nC=B/0\r\nD=1\r\nEND") << "error";
        QTest::newRow("New") << QByteArray("A=5\r\nB=6\r\nPRINT 1\r\n10 C=C+1\r\nGOTO 10") << "new";
        QTest::newRow("an edit") << QByteArray("A=5\r\nB=6\r\nPRINT 1\r\n10 C=C+1\r\nGOTO 10")
                                 << "edit";
    }
    // However a run ends, the grid shows the values it ended with (after an
    // error: those at the failing statement), not those of the last pause.
    void gridShowsTheValuesTheRunEndedWith() {
        QFETCH(QByteArray, program);
        QFETCH(QString, endedBy);
        bench->loadProgram(program);
        bench->press(Qt::Key_F9);
        if (endedBy != "error") QTRY_VERIFY(bench->console().contains("1")); // under way
        if (endedBy == "new") probe(bench->form).newAction()->trigger();
        if (endedBy == "edit") {
            editor()->setFocus();
            QTest::keyClick(editor(), Qt::Key_Down);
        }
        QTRY_VERIFY(!bench->run().runAlive());
        QTRY_COMPARE(bench->variable(0), QString("5"));
        QCOMPARE(bench->variable(1), QString("6"));
        if (endedBy == "error") QCOMPARE(bench->variable(2), QString("0"));
        QCOMPARE(bench->variable(3), QString("0"));
    }

    // Panel 0 follows the caret as line:column.
    void caretPanel() {
        bench->typeProgram("A=1\r\nB=22\r\n");
        QTest::keyClick(editor(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(editor(), Qt::Key_Down);
        QTest::keyClick(editor(), Qt::Key_End);
        QTRY_COMPARE(panel(0), QString("2:5"));
        QTest::keyClick(editor(), Qt::Key_Home, Qt::ControlModifier);
        QTRY_COMPARE(panel(0), QString("1:1"));
    }

    // At a pause panel 0 shows the paused line, though the line's selection
    // leaves the caret at the start of the next; the caret's place again
    // once the pause is over.
    void caretPanelAtAPause() {
        bench->loadProgram(THREE);
        for (int line = 0; line < 3; ++line) {
            bench->press(Qt::Key_F8);
            pauseAt(line);
            QTRY_COMPARE(panel(0), QString("%1:1").arg(line + 1));
        }
        editor()->setFocus();
        QTest::keyClick(editor(), Qt::Key_End); // an edit: the pause ends
        QTRY_VERIFY(!bench->run().runAlive());
        QTRY_COMPARE(panel(0), QString("3:4"));
    }

    // A program longer than 9999 characters once its line ends are CR LF (an
    // LF file of 9000 bytes is one): the notice in panel 2 and the mark at
    // the line of the cut; the run executes what comes before it.
    void longProgramIsCut() {
        QByteArray text;
        for (int i = 0; i < 1500; ++i) text += "A=A+1\n";
        writeFile(bench->path("long.bas"), text);
        chooseFile(bench->path("long.bas"));
        probe(bench->form).openButton()->click();
        QTRY_COMPARE(bench->state(), rsReset);
        // 1428 lines of 7 characters and three of line 1429 are kept.
        QCOMPARE(panel(2), QString("Only the first 9999 characters run: cut in line 1429"));
        QCOMPARE(markers().cutLine(), 1428);
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->variable(0), QString("1428"));
        QCOMPARE(markers().cutLine(), 1428);
        // The notice lasts until the next command; an error takes its place.
        probe(bench->form).clearConsoleButton()->click();
        QCOMPARE(panel(2), QString());
        bench->form->showNotice("a notice");
        QCOMPARE(panel(2), QString("a notice"));
        // A short program loses the mark; with LF line ends it runs whole.
        writeFile(bench->path("short.bas"), "A=1\nA=A+1\nA=A+1\n");
        chooseFile(bench->path("short.bas"));
        probe(bench->form).openButton()->click();
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(markers().cutLine(), -1);
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->variable(0), QString("3"));
        bench->loadProgram("A=1\r\nB=1/0");
        QCOMPARE(markers().cutLine(), -1);
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(panel(2), QString("ERROR: Division by zero in line 2"));
        bench->form->showNotice("hidden by the error");
        QCOMPARE(panel(2), QString("ERROR: Division by zero in line 2"));
    }
};

ORVALE_TEST_MAIN(KeysAndMarksTest)
#include "keys_and_marks_test.moc"
