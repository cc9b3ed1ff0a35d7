// The run commands in the real window: the state table of Run, Step, Stop,
// Reset, an editor key and New, and whole runs driven by the shortcuts.
#include "Workbench.h"

#include <QRegularExpression>

using namespace orvale;
using namespace orvale::testing;

namespace {
// A loop with no end, so a run started on it keeps going until a command acts; the label 10 is the
// GOTO target.
const QByteArray LOOP = "10 A=A+1\r\nGOTO 10";
// GOTO 99 names a label the program does not have, so every run of it fails on its second line.
const QByteArray BROKEN = "A=1\r\nGOTO 99";
} // namespace

// Registers TRunState as a Qt meta-type so it can serve as a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(orvale::TRunState)

class RunCommandsTest : public WorkbenchTest {
    Q_OBJECT

    // Brings the workbench into a state from the table's first column.
    void reach(const QString& start) {
        // The idle rows start from the workbench exactly as the fixture hands it over.
        if (start == "idle") return;
        // Typing rather than loading is what makes the start state modified; a loaded program
        // leaves rsReset instead, as the check below shows.
        if (start == "modified") return bench->typeProgram(LOOP);
        // Waits for both the filled error panel and the fall back to rsReset, so the row's command
        // is applied only after the failing run has reported.
        if (start == "error") {
            bench->loadProgram(BROKEN);
            bench->press(Qt::Key_F9);
            QTRY_VERIFY(!bench->errorPanel().isEmpty());
            QTRY_COMPARE(bench->state(), rsReset);
            return;
        }
        // The "reset" rows stop here: loading alone gives rsReset.
        bench->loadProgram(LOOP);
        QCOMPARE(bench->state(), rsReset);
        // Not awaited, so the row's command follows F9 at once, while the run may still be
        // starting.
        if (start == "running") bench->press(Qt::Key_F9);
        // Step on a loaded program pauses at its first statement; both the paused thread and
        // rsStopped are awaited before the command.
        if (start == "stopped") {
            bench->press(Qt::Key_F8);
            QTRY_VERIFY(bench->run().paused() && bench->state() == rsStopped);
        }
    }

    // "key" is a Right arrow in the editor and "New" triggers the New action; any other name, such
    // as "F9", is parsed as a key sequence and its first key is pressed.
    void doCommand(const QString& name) {
        if (name == "key")
            QTest::keyClick(probe(bench->form).editor(), Qt::Key_Right);
        else if (name == "New")
            probe(bench->form).newAction()->trigger();
        else
            bench->press(QKeySequence(name)[0].key());
    }

private slots:
    // Each row gives a start state, a command and what must hold afterwards. Trace "modified F8":
    // the loop is typed, F8 starts one thread that pauses at its first statement, so rsStopped,
    // started 1, thread "paused" and Lines selection.
    void transitions_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("command");
        QTest::addColumn<TRunState>("expected");
        QTest::addColumn<int>("started");    // new interpreter threads
        QTest::addColumn<QString>("thread"); // after the command: none, running, paused
        QTest::addColumn<int>("selection");
        QTest::addColumn<bool>("errorShown");
        // Characters is expected after every editor key and after F2 or F4 from modified or reset;
        // every other row expects Lines.
        const int line = int(SelectionMode::Lines), normal = int(SelectionMode::Characters);
        auto row = [](const char* start, const char* cmd, TRunState expected, int started,
                      const char* thread, int selection, bool error = false) {
            // Names each row from its start and command, for example "running F2", so QTest
            // reports a failing row by that name.
            QTest::addRow("%s %s", start, cmd) << QString(start) << QString(cmd) << expected
                                               << started << QString(thread) << selection << error;
        };
        // From idle no command starts a thread or changes the state.
        row("idle", "F9", rsIdle, 0, "none", line);
        row("idle", "F8", rsIdle, 0, "none", line);
        row("idle", "F2", rsIdle, 0, "none", line);
        row("idle", "F4", rsIdle, 0, "none", line);
        row("idle", "key", rsModified, 0, "none", normal);
        row("idle", "New", rsIdle, 0, "none", line);
        // From modified or reset, Run and Step are the only commands that start a thread, exactly
        // one each.
        row("modified", "F9", rsRunning, 1, "running", line);
        row("modified", "F8", rsStopped, 1, "paused", line);
        row("modified", "F2", rsModified, 0, "none", normal);
        row("modified", "F4", rsReset, 0, "none", normal);
        row("modified", "key", rsModified, 0, "none", normal);
        row("reset", "F9", rsRunning, 1, "running", line);
        row("reset", "F8", rsStopped, 1, "paused", line);
        row("reset", "F2", rsReset, 0, "none", normal);
        row("reset", "F4", rsReset, 0, "none", normal);
        row("reset", "key", rsModified, 0, "none", normal);
        // Commands that do not apply while running change nothing and start no thread.
        row("running", "F9", rsRunning, 0, "running", line);
        row("running", "F8", rsRunning, 0, "running", line);
        // F2 is the only command that pauses a running program; the thread stays, paused.
        row("running", "F2", rsStopped, 0, "paused", line);
        row("running", "F4", rsRunning, 0, "running", line);
        row("running", "key", rsModified, 0, "none", normal);
        // New ends a live or paused run and returns to rsIdle.
        row("running", "New", rsIdle, 0, "none", line);
        // F9 from stopped resumes the paused thread instead of starting a new one, so started is
        // 0.
        row("stopped", "F9", rsRunning, 0, "running", line);
        row("stopped", "F8", rsStopped, 0, "paused", line);
        row("stopped", "F2", rsStopped, 0, "paused", line);
        // Reset ends the paused thread and returns to rsReset.
        row("stopped", "F4", rsReset, 0, "none", line);
        row("stopped", "key", rsModified, 0, "none", normal);
        row("stopped", "New", rsIdle, 0, "none", line);
        // An error stays shown until Run, Step, Open or an editor key.
        row("error", "F2", rsReset, 0, "none", line, true);
        row("error", "F4", rsReset, 0, "none", line, true);
        // The editor key is the only command in this group that empties the error panel.
        row("error", "key", rsModified, 0, "none", normal, false);
        row("error", "F9", rsReset, 1, "none", line, true); // cleared, then the same error again
    }
    // Every row goes through the same steps: reach the start state, apply the command, then check
    // state, threads, selection and error panel.
    void transitions() {
        QFETCH(QString, start);
        QFETCH(QString, command);
        QFETCH(TRunState, expected);
        QFETCH(int, started);
        QFETCH(QString, thread);
        QFETCH(int, selection);
        QFETCH(bool, errorShown);
        reach(start);
        // Only threads started by the command count: those started while reaching the start state
        // are subtracted.
        const int before = bench->run().threadsStarted();
        doCommand(command);
        // QTRY because the state follows the command asynchronously.
        QTRY_COMPARE(bench->state(), expected);
        QCOMPARE(bench->run().threadsStarted() - before, started);
        // Ending and pausing a thread happen asynchronously, so each thread check retries until it
        // holds or times out.
        if (thread == "none") QTRY_VERIFY(!bench->run().runAlive());
        if (thread == "running") QTRY_VERIFY(bench->run().runAlive() && !bench->run().paused());
        if (thread == "paused") QTRY_VERIFY(bench->run().paused());
        QCOMPARE(int(selection_mode(probe(bench->form).editor())), selection);
        QCOMPARE(!bench->errorPanel().isEmpty(), errorShown);
        // Checked for every row, whatever the command: mostThreadsAlive must not exceed one.
        QVERIFY(bench->run().mostThreadsAlive() <= 1);
    }
};

// Whole programs driven by the shortcuts, with checks on the console, the variable grid and the
// saved file.
class RunScenariosTest : public WorkbenchTest {
    Q_OBJECT

private slots:
    // A finished run returns to rsReset and its thread ends; a second F9 runs the program again
    // and prints HI a second time.
    void runsToEndAndRunsAgain() {
        bench->typeProgram("A=7\r\nPRINT \"HI\"\r\nEND");
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->console().count("HI"), 1);
        QTRY_COMPARE(bench->state(), rsReset);
        QTRY_VERIFY(!bench->run().runAlive());
        QCOMPARE(bench->variable(0), QStringLiteral("7"));
        // Typed text was saved to the current file before the run.
        QCOMPARE(fileBytes(bench->path("NoName.Bas")), QByteArray("A=7\r\nPRINT \"HI\"\r\nEND"));
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->console().count("HI"), 2);
        QTRY_COMPARE(bench->state(), rsReset);
        // Two runs, yet mostThreadsAlive is 1: the second thread never overlapped the first.
        QCOMPARE(bench->run().mostThreadsAlive(), 1);
    }

    // The first F8 halts before A=1 executes, with A still 0. Each later F8 executes the
    // highlighted line and highlights the next.
    void stepsOneStatementAtATime() {
        bench->loadProgram("A=1\r\nB=A+1\r\nC=B+1\r\nEND");
        bench->press(Qt::Key_F8);
        QTRY_COMPARE(bench->state(), rsStopped);
        QTRY_COMPARE(bench->selectedText(), QStringLiteral("A=1\r\n"));
        QCOMPARE(bench->variable(0), QStringLiteral("0"));
        const char* lines[] = {"B=A+1\r\n", "C=B+1\r\n", "END"};
        // Trace i=1: the press runs B=A+1 and highlights C=B+1, so variable 1 (B) is 2 and
        // variable 2 (C) is still 0.
        for (int i = 0; i < 3; ++i) {
            bench->press(Qt::Key_F8);
            QTRY_COMPARE(bench->selectedText(), QString::fromLatin1(lines[i]));
            QTRY_COMPARE(bench->state(), rsStopped);
            QCOMPARE(bench->variable(i), QString::number(i + 1)); // the grid follows
            QCOMPARE(bench->variable(i + 1), QStringLiteral("0"));
        }
        // The fifth press runs END and ends the run.
        bench->press(Qt::Key_F8);
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->variable(2), QStringLiteral("3"));
        // All five steps ran in one thread.
        QCOMPARE(bench->run().threadsStarted(), 1);
    }

    // Two rounds of resume and pause in a single run; the X count is cumulative, so round 1 waits
    // for more than 200 in all.
    void stopPausesPrintingLoopAndRunContinues() {
        bench->loadProgram("10 PRINT \"X\";\r\nA=A+1\r\nGOTO 10");
        for (int round = 0; round < 2; ++round) {
            bench->press(Qt::Key_F9);
            QTRY_VERIFY(bench->console().join("").count('X') > 100 * (round + 1));
            bench->press(Qt::Key_F2);
            // Paused, not ended, although the console was written all along.
            QCOMPARE(bench->state(), rsStopped);
            QVERIFY(bench->run().paused());
            // The paused line becomes the selection.
            QTRY_VERIFY(!bench->selectedText().isEmpty());
            const QString a = bench->variable(0);
            // A nonzero A proves the loop ran before the pause.
            QTRY_VERIFY(bench->variable(0) != QStringLiteral("0"));
            QCOMPARE(bench->variable(0), a); // nothing runs while paused
        }
        // One thread across both rounds: F9 from stopped resumed rather than restarted.
        bench->press(Qt::Key_F4);
        QTRY_COMPARE(bench->state(), rsReset);
        QVERIFY(!bench->run().runAlive());
        QCOMPARE(bench->run().threadsStarted(), 1);
    }

    // While the program prints at full speed, clicks in the window still take effect.
    void windowStaysResponsiveWhileRunning() {
        bench->loadProgram("10 PRINT \"Y\";\r\nGOTO 10");
        bench->press(Qt::Key_F9);
        QTRY_VERIFY(bench->console().join("").count('Y') > 50);
        probe(bench->form->devices()).rxBox()->click();
        // The click has reached the device panel during the run.
        QVERIFY(bench->form->devices().readInput(126));
        probe(bench->form).clearConsoleButton()->click(); // Clear Console
        // The program goes on printing at full speed meanwhile: the banner at
        // the top shows the clear, however many lines follow it by now.
        const auto bannerLine = [&] { return bench->form->consoleModel().lines(9, 1).at(0); };
        QTRY_COMPARE(bannerLine(), std::string("Orvale Console"));
        QCOMPARE(bench->state(), rsRunning);
        probe(bench->form).stopButton()->click(); // Stop
        // QCOMPARE without retry: the Stop button takes effect at once, even under constant
        // printing.
        QCOMPARE(bench->state(), rsStopped);
    }

    // A STOP statement pauses on its own line with B not yet set; F9 resumes and runs to END.
    void stopStatementPausesOnItsLine() {
        bench->loadProgram("A=1\r\nSTOP\r\nB=2\r\nEND");
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsStopped);
        QTRY_COMPARE(bench->selectedText(), QStringLiteral("STOP\r\n"));
        QCOMPARE(bench->variable(1), QStringLiteral("0"));
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->variable(1), QStringLiteral("2"));
    }

    // The key form stores a code in A: plain A gives 97 and Enter gives 13. A cancel or Ctrl+C
    // leaves the run stopped.
    void input_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QStringList>("answers"); // "!" cancels; "^C" Ctrl+C; "^x" key x
        QTest::addColumn<QString>("value");       // A afterwards
        QTest::addColumn<TRunState>("state");
        QTest::addColumn<QString>("echo");
        const QByteArray line = "INPUT A\r\nB=1\r\nEND", key = "INPUT \"$\",A\r\nB=1\r\nEND";
        QTest::newRow("line answered") << line << QStringList{"12"} << "12" << rsReset << "12";
        QTest::newRow("line empty, then answered")
            << line << QStringList{"", "7"} << "7" << rsReset << "7";
        QTest::newRow("line cancelled") << line << QStringList{"!"} << "0" << rsStopped << "";
        QTest::newRow("key a") << key << QStringList{"^A"} << "97" << rsReset << "";
        QTest::newRow("key Enter") << key << QStringList{"^\r"} << "13" << rsReset << "";
        QTest::newRow("key Ctrl+C") << key << QStringList{"^C"} << "48" << rsStopped << "";
    }
    // The answers, each armed once the one before has acted.
    static void answerInTurn(QStringList answers) {
        // An empty list ends the chain.
        if (answers.isEmpty()) return;
        const QString answer = answers.takeFirst();
        // The rest of the list is captured by value, so the next answer is armed only once this
        // one has acted; this is how "line empty, then answered" gives two answers to one INPUT.
        const auto next = [answers] { answerInTurn(answers); };
        if (answer == "!")
            answerInput(QString(), 0, Qt::NoModifier, next);
        else if (answer == "^C")
            answerInput({}, Qt::Key_C, Qt::ControlModifier, next);
        else if (answer == "^\r")
            answerInput({}, Qt::Key_Return, Qt::NoModifier, next);
        else if (answer.startsWith('^'))
            answerInput({}, Qt::Key_A + (answer[1].unicode() - 'A'), Qt::NoModifier, next);
        else if (answer.isEmpty())
            answerInput(QStringLiteral(""), 0, Qt::NoModifier, next);
        else
            answerInput(answer, 0, Qt::NoModifier, next);
    }
    // The answers are armed before F9, so the first INPUT finds one waiting.
    void input() {
        QFETCH(QByteArray, program);
        QFETCH(QStringList, answers);
        QFETCH(QString, value);
        QFETCH(TRunState, state);
        QFETCH(QString, echo);
        bench->loadProgram(program);
        probe(bench->form->devices()).rxBox()->setChecked(true);
        answerInTurn(answers);
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), state);
        QTRY_COMPARE(bench->variable(0), value);
        QVERIFY(!bench->form->devices().readInput(126)); // the RX bit is cleared
        // The typed line is echoed after the prompt; a cancel echoes nothing.
        const QStringList prompts = bench->console().filter(QRegularExpression("^\\? "));
        // Only the line form writes a "? " prompt line to the console.
        QCOMPARE(prompts.size(), program.startsWith("INPUT A") ? 1 : 0);
        if (!prompts.isEmpty()) QCOMPARE(prompts.first(), "? " + echo);
        // Both cancel and Ctrl+C are expected to leave the run paused.
        if (state == rsStopped) {
            // Paused before the next statement.
            QTRY_COMPARE(bench->selectedText(), QStringLiteral("B=1\r\n"));
            QVERIFY(bench->run().paused());
        }
    }

    // The failing run reports in the panel and on the console, then returns to rsReset. Adding a
    // "99 END" line gives GOTO 99 its label, so the next run succeeds.
    void errorShownAndClearedByRun() {
        bench->loadProgram("A=1\r\nGOTO 99");
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->errorPanel(), QStringLiteral("ERROR: Undefined label in line 2"));
        QTRY_COMPARE(bench->state(), rsReset);
        QVERIFY(bench->console().contains("ERROR:7,2"));
        // Fix the program: the key clears the panel, Run saves and runs it.
        probe(bench->form).editor()->setFocus();
        QTest::keyClick(probe(bench->form).editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(probe(bench->form).editor(), Qt::Key_Return);
        QTest::keyClicks(probe(bench->form).editor(), "99 END");
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        QTRY_VERIFY(!bench->run().runAlive());
        QCOMPARE(bench->errorPanel(), QString());
    }

    // A single editor key on a paused run ends that run; the following F9 saves the edited text
    // and loads it again.
    void editWhilePausedEndsRunAndNextRunReloads() {
        bench->loadProgram("A=1\r\nB=2");
        bench->press(Qt::Key_F8);
        QTRY_VERIFY(bench->run().paused());
        probe(bench->form).editor()->setFocus();
        QTest::keyClick(probe(bench->form).editor(), Qt::Key_End, Qt::ControlModifier);
        // The state changes at the key itself; only the thread's end is awaited.
        QCOMPARE(bench->state(), rsModified);
        QTRY_VERIFY(!bench->run().runAlive());
        QTest::keyClick(probe(bench->form).editor(), Qt::Key_Return);
        QTest::keyClicks(probe(bench->form).editor(), "C=3");
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        QTRY_COMPARE(bench->variable(2), QStringLiteral("3"));
        QCOMPARE(fileBytes(bench->path("NoName.Bas")), QByteArray("A=1\r\nB=2\r\nC=3"));
        // No load happened while a run thread was still alive.
        QCOMPARE(bench->run().loadsUnderLiveRun(), 0);
    }

    void stopEndRequestThenRunStartsFresh() {
        // A run held in a DELAY cannot pause within Stop's wait: Stop turns
        // its request into an end request, which also cuts the DELAY short.
        bench->loadProgram("PRINT \"D\"\r\n10 DELAY 30000\r\nA=A+1\r\nGOTO 10");
        bench->press(Qt::Key_F9);
        QTRY_VERIFY(bench->console().contains("D"));
        bench->press(Qt::Key_F2);
        // Stopped, although the thread has ended and is not paused.
        QTRY_COMPARE(bench->state(), rsStopped);
        QTRY_VERIFY(!bench->run().runAlive()); // the DELAY was cut short
        QVERIFY(!bench->run().paused());
        bench->press(Qt::Key_F8); // a fresh run, paused at its first statement
        QTRY_VERIFY(bench->run().paused());
        // Two threads in all, the ended one and the fresh one, never alive together.
        QCOMPARE(bench->run().threadsStarted(), 2);
        QCOMPARE(bench->run().mostThreadsAlive(), 1);
    }
};

// Both test classes run in one Application; each object is destroyed before the next starts, and
// the ORed status is nonzero if either class fails.
int main(int argc, char** argv) {
    orvale::testing::PrivateSettings settings;
    Application app(argc, argv);
    int status = 0;
    {
        RunCommandsTest commands;
        status |= QTest::qExec(&commands, argc, argv);
    }
    {
        RunScenariosTest scenarios;
        status |= QTest::qExec(&scenarios, argc, argv);
    }
    return status;
}

#include "run_commands_test.moc"
