// The deeper debugging in the real window: Step over (F10) and Step out
// (Shift+F11), the call stack, watches, breakpoint conditions, hit counts
// and logpoints from the gutter, data breakpoints and "Go back to where
// this was set" from the grid's and the board's menus, and Set next
// statement (Ctrl+Shift+F10). The keys are pressed with the focus in the
// editor, where a key that is no window shortcut would end the pause.
#include "debugging/DebugViews.h"
#include "editing/EditorMarkers.h"
#include "support/WindowSettings.h"
#include "Workbench.h"

#include <QDockWidget>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>

using namespace orvale;
using namespace orvale::testing;

namespace {

// Four levels of GOSUB: line 12 (1-based) runs at the fourth.
const QByteArray NESTED = "A=1\r\n"           // 1
                          "GOSUB 100\r\n"     // 2
                          "B=2\r\n"           // 3
                          "END\r\n"           // 4
                          "100 C=C+1\r\n"     // 5
                          "GOSUB 200\r\n"     // 6
                          "RETURN\r\n"        // 7
                          "200 GOSUB 300\r\n" // 8
                          "RETURN\r\n"        // 9
                          "300 GOSUB 400\r\n" // 10
                          "RETURN\r\n"        // 11
                          "400 D=D+1\r\n"     // 12
                          "RETURN";           // 13

const QByteArray LOOP = "FOR I=1 TO 10\r\n" // 1
                        "A=A+I\r\n"         // 2
                        "NEXT\r\n"          // 3
                        "END";              // 4

} // namespace

// Tests that drive the whole window through bench; each test loads its own program. Variables are
// passed by index, read from the code below as A=0, B=1, C=2, D=3 … I=8. Lines are 0-based in
// arrow() and the editor, and 1-based in the texts the window shows.
class DebugViewsTest : public WorkbenchTest {
    Q_OBJECT

    DebugViews& debugViews() { return bench->form->debugViews(); }
    // The text of the error panel, where the step, condition and data-breakpoint messages below
    // are read.
    QString notice() { return bench->errorPanel(); }
    // The 0-based line of the current-statement arrow in the editor's margin.
    int arrow() { return bench->form->debugAids().markers().currentLine(); }
    // Raises the window and puts the focus in the editor before pressing, so every key goes where
    // the header says it must be tested.
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        bench->form->activateWindow();
        probe(bench->form).editor()->setFocus();
        bench->press(key, mods);
    }
    // Both are needed: the state must be rsStopped and the run itself paused, not only the
    // window's state.
    void expectPaused() { QTRY_VERIFY(bench->state() == rsStopped && bench->run().paused()); }
    // Steps (F8) until the arrow is on 0-based `line`.
    void stepToLine(int line) {
        // The guard caps the loop at 100 steps, so a line that is never reached fails at the
        // QCOMPARE below instead of hanging.
        for (int guard = 0; guard < 100 && arrow() != line; ++guard) {
            // The position before the step; 0 when nothing is paused yet, so the first F8, which
            // starts the run, counts as having moved.
            const std::int64_t at = bench->run().paused() ? bench->run().position() : 0;
            key(Qt::Key_F8);
            // Waits until the step has really moved the run, so the next arrow() reads the line
            // after this step and not the one before it.
            QTRY_VERIFY(bench->run().paused() && bench->run().position() != at);
        }
        QCOMPARE(arrow(), line);
    }
    // The menu item `text` of `menu`, triggered.
    static void choose(QMenu* menu, const QString& text) {
        // Triggers the first action whose text matches exactly; the menu is freed later through
        // deleteLater, and a missing item fails the test with its text.
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                action->trigger();
                menu->deleteLater();
                return;
            }
        QFAIL(qPrintable("no menu item " + text));
    }

private slots:
    void stepOverAndOutWithTheCallStack() {
        bench->loadProgram(NESTED);
        stepToLine(1);
        key(Qt::Key_F10); // over the GOSUB: the four levels run
        QTRY_COMPARE(arrow(), 2);
        QCOMPARE(bench->variable(2), QStringLiteral("1"));
        QCOMPARE(bench->variable(3), QStringLiteral("1"));
        QCOMPARE(bench->state(), rsStopped); // the keys were no edit

        // F4 ends the paused run; the test waits for rsReset before stepping from the start again.
        bench->press(Qt::Key_F4);
        QTRY_COMPARE(bench->state(), rsReset);
        stepToLine(11);
        debugViews().controls().callStack->trigger();
        QListWidget* stack = debugViews().controls().stackList;
        QTRY_COMPARE(stack->count(), 4);
        QCOMPARE(stack->item(0)->text(), QStringLiteral("GOSUB 400    line 10"));
        QCOMPARE(stack->item(3)->text(), QStringLiteral("GOSUB 100    line 2"));
        // A double click shows the GOSUB's line.
        emit stack->itemDoubleClicked(stack->item(1));
        int line = -1, index = -1;
        probe(bench->form).editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 7);

        // Each step out pauses on the line after its caller's GOSUB. GOSUB 400 on 0-based 9 leads
        // to 10, then 7 leads to 8, 5 leads to 6, and 1 leads to 2.
        for (const int after : {10, 8, 6, 2}) {
            key(Qt::Key_F11, Qt::ShiftModifier);
            QTRY_COMPARE(arrow(), after);
            expectPaused();
        }
        QTRY_COMPARE(stack->count(), 0);
        // Once the stack is empty, a step out only shows the notice; the position and the arrow
        // stay where they were.
        const std::int64_t at = bench->run().position();
        key(Qt::Key_F11, Qt::ShiftModifier); // the top level: said, nothing runs
        QCOMPARE(notice(), QStringLiteral("Step out: not inside a subroutine"));
        QCOMPARE(bench->run().position(), at);
        QCOMPARE(arrow(), 2);
    }

    // The watches are added before any program is loaded, and window_settings keeps them in the
    // order they were entered.
    void watchesFollowThePauseAndKeepTheirErrors() {
        debugViews().controls().watches->trigger();
        QLineEdit* entry = debugViews().controls().watchEntry;
        for (const char* text : {"A*2+B", "A/(B-B)", "(I+1)%4"}) {
            entry->setText(QString::fromLatin1(text));
            QTest::keyClick(entry, Qt::Key_Return);
        }
        QCOMPARE(window_settings::watches(), (QStringList{"A*2+B", "A/(B-B)", "(I+1)%4"}));
        bench->loadProgram("A=5\r\nB=A*3\r\nI=6\r\nEND");
        // After A=5, B=15 and I=6: A*2+B is 25, B-B is 0 so the division fails, and (6+1)%4 is 3.
        stepToLine(3);
        QTRY_COMPARE(debugViews().watchValue(2), QStringLiteral("3"));
        QCOMPARE(debugViews().watchValue(0), QStringLiteral("25"));
        QCOMPARE(debugViews().watchValue(1), QStringLiteral("Division by zero"));
        // A moment in the past: the watches read that moment.
        key(Qt::Key_F8, Qt::ShiftModifier);
        QTRY_COMPARE(debugViews().watchValue(2), QStringLiteral("1"));
        QCOMPARE(debugViews().watchValue(0), QStringLiteral("25"));
        key(Qt::Key_F8, Qt::ShiftModifier);
        QTRY_COMPARE(debugViews().watchValue(0), QStringLiteral("10"));
        // Removing the middle watch updates both the saved list and the table.
        debugViews().removeWatch(1);
        QCOMPARE(window_settings::watches(), (QStringList{"A*2+B", "(I+1)%4"}));
        QCOMPARE(debugViews().controls().watchTable->rowCount(), 2);
    }

    void conditionHitCountAndLogpointFromTheGutter() {
        bench->loadProgram(LOOP + "\r\nB=1");
        EditorMarkers& markers = bench->form->debugAids().markers();
        debugViews().setBreakpointCondition(1, QStringLiteral("I=7"));
        QCOMPARE(markers.optionsMarker(1), int(EditorMarkers::CONDITION_MARK));
        QVERIFY(markers.hasBreakpoint(1));
        key(Qt::Key_F9);
        expectPaused();
        QCOMPARE(bench->variable(8), QStringLiteral("7"));
        QCOMPARE(arrow(), 1);

        // Now a hit count instead, counted from when it is set: the second
        // pass after that pauses.
        debugViews().setBreakpointCondition(1, QString());
        debugViews().setBreakpointHitCount(1, 2);
        QCOMPARE(markers.optionsMarker(1), int(EditorMarkers::HIT_MARK));
        key(Qt::Key_F9);
        expectPaused();
        QCOMPARE(bench->variable(8), QStringLiteral("9"));

        // A logpoint: logged in the side panel, the run goes on to its end.
        debugViews().setBreakpointHitCount(1, 0);
        debugViews().setBreakpointLogMessage(1, QStringLiteral("\"A=\";A"));
        QCOMPARE(markers.optionsMarker(1), int(EditorMarkers::LOG_MARK));
        // The console is checked before and after the run, which shows the logged text goes only
        // to the side panel.
        QVERIFY(!bench->console().join('|').contains(QStringLiteral("A=")));
        key(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        QPlainTextEdit* log = debugViews().controls().logText;
        QTRY_COMPARE(log->toPlainText(), QStringLiteral("2: A=45")); // the pass at I=10
        QVERIFY(log->isVisible());
        QVERIFY(!bench->console().join('|').contains(QStringLiteral("A=")));

        // The gutter's menu offers the three, checked as set.
        QMenu* menu = debugViews().gutterMenu(1);
        QStringList checked;
        for (QAction* a : menu->actions())
            if (a->isChecked()) checked << a->text();
        QCOMPARE(checked, QStringList{QStringLiteral("Log message...")});
        delete menu;
    }

    void aConditionThatFailsPausesWithItsError() {
        bench->loadProgram(LOOP);
        // I/(I-3) gives -0.5 at I=1 and -2 at I=2, then divides by zero at I=3. The error pauses
        // the run and names the 1-based line.
        debugViews().setBreakpointCondition(1, QStringLiteral("I/(I-3)=9"));
        key(Qt::Key_F9);
        expectPaused();
        QCOMPARE(bench->variable(8), QStringLiteral("3"));
        QTRY_COMPARE(notice(), QStringLiteral("Breakpoint condition in line 2: Division by zero"));
    }

    void aDataBreakpointOnALampFromTheBoardsMenu() {
        bench->loadProgram("FOR I=1 TO 5\r\nIF I=3 THEN SETB 2\r\nNEXT\r\nCLRB 2\r\nB=B\r\nEND");
        QMenu* menu = debugViews().dataMenu(DataTarget::lamp(2));
        QCOMPARE(menu->title(), QStringLiteral("lamp 2"));
        choose(menu, QStringLiteral("Pause when this changes"));
        key(Qt::Key_F9);
        expectPaused();
        QCOMPARE(arrow(), 2);
        QCOMPARE(bench->variable(8), QStringLiteral("3"));
        QTRY_COMPARE(notice(), QStringLiteral("Data breakpoint: lamp 2 changed from 0 to 1"));
        QVERIFY(bench->form->devices().outputIsOn(2));
        key(Qt::Key_F9);
        QTRY_COMPARE(arrow(), 4);
        expectPaused();
        QVERIFY(!bench->form->devices().outputIsOn(2));
    }

    void goBackToWhereAValueWasSet() {
        probe(bench->form->devices()).adc1Field()->setText(QStringLiteral("42"));
        bench->loadProgram(
            "INPUT A\r\nADC B\r\nC=A+B\r\nFOR I=1 TO 3\r\nD=I\r\nNEXT\r\nSTOP\r\nEND");
        answerInput(QStringLiteral("17"));
        key(Qt::Key_F9);
        expectPaused();
        QCOMPARE(arrow(), 6);
        QCOMPARE(bench->variable(2), QStringLiteral("59"));
        struct Step {
            DataTarget target;
            int line;
            const char* text;
        };
        const Step steps[] = {
            {DataTarget::variable(8), 5, "I: set by the FOR step (NEXT) at line 6"},
            {DataTarget::variable(2), 2, "C: set by the assignment at line 3"},
            {DataTarget::variable(1), 1, "B: set by the ADC1 field at line 2"},
            {DataTarget::variable(0), 0, "A: set by the INPUT answer at line 1"},
        };
        // Each step goes further back in time: the arrow moves to the line that last set the
        // value, and the notice names what set it.
        for (const Step& s : steps) {
            choose(debugViews().dataMenu(s.target),
                   QStringLiteral("Go back to where this was set"));
            QTRY_COMPARE(arrow(), s.line);
            expectPaused();
            QCOMPARE(notice(), QString::fromLatin1(s.text));
        }
        // The grid shows the moment: C not yet set.
        QTRY_COMPARE(bench->variable(2), QStringLiteral("0"));
    }

    void setNextStatementFromTheCaret() {
        bench->loadProgram("A=1\r\n\r\nB=2\r\nC=3\r\nEND");
        stepToLine(0);
        QsciScintilla* editor = probe(bench->form).editor();
        editor->setCursorPosition(1, 0);
        key(Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(notice(), QStringLiteral("Set next statement: no statement starts in line 2"));
        QCOMPARE(arrow(), 0);
        editor->setCursorPosition(3, 0);
        key(Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(arrow(), 3);
        expectPaused();
        key(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->variable(0), QStringLiteral("0"));
        QCOMPARE(bench->variable(1), QStringLiteral("0"));
        QCOMPARE(bench->variable(2), QStringLiteral("3"));
    }
};

ORVALE_TEST_MAIN(DebugViewsTest)
#include "debug_views_test.moc"
