// Closing while the input dialog waits: the dialog's own close (Alt+F4) is
// "Stop & Exit"; the window manager's close of the main window, which Qt
// drops while the modal dialog blocks it, cancels the input the same way and
// closes the window. The second needs X11 (run under Xvfb); elsewhere it is
// skipped.
#include "Workbench.h"

using namespace orvale;
using namespace orvale::testing;

// Without a window manager (a bare X server) no window becomes active, so
// these tests click the tool buttons rather than press the window's keys.
class InputCloseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Workbench> bench;

    void load(const QByteArray& program) {
        bench->typeProgram(program);
        probe(bench->form).resetButton()->click();
        QCOMPARE(bench->state(), rsReset);
    }

private slots:
    void init() { bench = std::make_unique<Workbench>(); }
    void cleanup() { bench.reset(); }

    // The dialog closed by the window manager: the answer is 0 and the run
    // pauses before the next statement, as with "Stop & Exit".
    void dialogCloseIsStopAndExit() {
        load("INPUT A\r\nB=1\r\nEND");
        onNextModal<InputDialog>([](InputDialog* dialog) { dialog->close(); });
        probe(bench->form).runButton()->click();
        QTRY_VERIFY(bench->state() == rsStopped && bench->run().paused());
        QVERIFY(!probe(bench->form).inputDialog().isVisible());
        QCOMPARE(bench->variable(0), QString("0"));
        probe(bench->form).runButton()->click();
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->variable(1), QString("1"));
    }

    // The close box of the main window while the dialog waits: the input is
    // cancelled, the run ends and the window closes.
    void windowManagerCloseWhileInputWaits() {
#if ORVALE_HAVE_XCB
        if (x11Connection() == nullptr)
            QSKIP("the window manager's close is X11's; run under Xvfb");
        load("INPUT A\r\nEND");
        MainWindow* form = bench->form.get();
        bool sent = false;
        onNextModal<InputDialog>([form, &sent](InputDialog*) {
            sendWindowManagerClose(form);
            sent = true;
        });
        probe(bench->form).runButton()->click();
        QTRY_VERIFY(sent);
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(!probe(bench->form).inputDialog().isVisible());
        QVERIFY(!bench->run().runAlive());
#else
        QSKIP("built without X11's headers");
#endif
    }
};

ORVALE_TEST_MAIN(InputCloseTest)
#include "input_close_test.moc"
