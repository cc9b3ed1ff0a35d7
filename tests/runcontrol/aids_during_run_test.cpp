// Breakpoints, run to cursor and slow motion set while a program runs (or
// while it is paused) take effect at its next statement, however slowly the
// program goes: a DELAY loop passes only a few statements a second.
#include "Workbench.h"

#include <Qsci/qsciscintilla.h>

using namespace orvale;
using namespace orvale::testing;

namespace {
// Three statements a loop and a DELAY: about three statements a second.
const QByteArray SLOW_LOOP = "10 I=I+1\r\nPRINT I\r\nDELAY 300\r\nGOTO 10\r\n";
constexpr int PRINT_LINE = 1;
// The longest a change may take here: a few loops, far from the thousand
// statements a quiet stretch of the run would pass.
constexpr int WAIT_MS = 20000;
} // namespace

class AidsDuringRunTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Workbench> bench;

    EditorMarkers& markers() { return bench->form->debugAids().markers(); }
    QsciScintilla* editor() { return probe(bench->form).editor(); }
    void caretTo(int line) {
        editor()->setFocus();
        editor()->setCursorPosition(line, 0);
    }
    // The loop's counter as the run last showed it: its latest console line.
    int printed() {
        const QStringList lines = bench->console();
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (!lines[i].trimmed().isEmpty()) return lines[i].trimmed().toInt();
        return 0;
    }

private slots:
    // On a bare X server (no window manager) a shown window is not made
    // active by itself: the test asks for it, as a click would.
    void init() {
        bench = std::make_unique<Workbench>(false);
        QVERIFY(bench->ok);
        bench->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(bench->form.get()));
    }
    void cleanup() { bench.reset(); }

    void takesEffectAtTheNextStatement_data() {
        QTest::addColumn<bool>("pausedFirst");
        QTest::addColumn<QString>("aid");
        QTest::newRow("breakpoint while running") << false << "Ctrl+B";
        QTest::newRow("breakpoint at a pause, then Run") << true << "Ctrl+B";
        QTest::newRow("run to cursor from a pause") << true << "Ctrl+F8";
        QTest::newRow("slow motion from a pause") << true << "Ctrl+F9";
    }
    void takesEffectAtTheNextStatement() {
        QFETCH(bool, pausedFirst);
        QFETCH(QString, aid);
        bench->loadProgram(SLOW_LOOP);
        bench->press(Qt::Key_F9);
        // A few loops at full speed first: the run is in its quiet stretch.
        QTRY_VERIFY_WITH_TIMEOUT(printed() >= 3, WAIT_MS);
        if (pausedFirst) {
            bench->press(Qt::Key_F2);
            QTRY_VERIFY(bench->run().paused());
        }
        caretTo(PRINT_LINE);
        // I as the pause shows it, or as the run last printed it.
        const int before = pausedFirst ? bench->variable(8).toInt() : printed();
        if (aid == "Ctrl+B") {
            bench->press(Qt::Key_B, Qt::ControlModifier);
            QVERIFY(markers().hasBreakpoint(PRINT_LINE));
            if (pausedFirst) bench->press(Qt::Key_F9);
        } else if (aid == "Ctrl+F8") {
            bench->press(Qt::Key_F8, Qt::ControlModifier);
        } else {
            bench->press(Qt::Key_F9, Qt::ControlModifier);
        }
        if (aid == "Ctrl+F9") {
            // Slow motion shows each statement with the arrow as it runs.
            QTRY_VERIFY_WITH_TIMEOUT(
                bench->state() == rsRunning && markers().currentLine() == PRINT_LINE, WAIT_MS);
            QVERIFY(bench->run().targets().animating());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(bench->state() == rsStopped && bench->run().paused(), WAIT_MS);
            QCOMPARE(markers().currentLine(), PRINT_LINE);
        }
        // Within one pass of the loop after the change.
        QVERIFY2(
            bench->variable(8).toInt() <= before + 1,
            qPrintable(QStringLiteral("I went from %1 to %2").arg(before).arg(bench->variable(8))));
    }
};

QTEST_MAIN(AidsDuringRunTest)
#include "aids_during_run_test.moc"
