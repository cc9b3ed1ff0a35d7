// Closing and exiting from every state of a run, and random command
// sequences: never a second interpreter thread, never a program reloaded
// under a live run, and the window always closes.
#include "Workbench.h"

#include <QRandomGenerator>

using namespace orvale;
using namespace orvale::testing;

// Each test starts from the bench's fresh window and checks the run through `bench->run()`:
// `runAlive`, `mostThreadsAlive` (never above one), `loadsUnderLiveRun` and `threadsStarted`.
class CloseAndStressTest : public WorkbenchTest {
    Q_OBJECT

    // Brings a run into the named state.
    void reach(const QString& where) {
        // An endless loop keeps the run alive whenever the close arrives. Any other name, "idle"
        // and "input" among them, leaves the bench untouched; the input case is set up by the
        // caller.
        if (where == "running") {
            bench->loadProgram("10 A=A+1\r\nGOTO 10");
            bench->press(Qt::Key_F9);
            QTRY_VERIFY(bench->run().runAlive());
        } else if (where == "paused") {
            bench->loadProgram("10 A=A+1\r\nGOTO 10");
            // F8 executes one step and leaves the run paused with the state rsStopped, so the
            // close meets a waiting thread.
            bench->press(Qt::Key_F8);
            QTRY_VERIFY(bench->run().paused() && bench->state() == rsStopped);
        } else if (where == "delay") {
            // Seeing "D" on the console means the PRINT has run, so the thread is entering or
            // inside the long DELAY when the close comes.
            bench->loadProgram("PRINT \"D\"\r\nDELAY 32767\r\nEND");
            bench->press(Qt::Key_F9);
            QTRY_VERIFY(bench->console().contains("D"));
        }
    }

private slots:
    void closesFromEveryState_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("exit"); // File, Exit instead of the close box
        // Ten rows: five states, each closed by the close box and by Exit.
        for (const char* where : {"idle", "running", "paused", "delay", "input"}) {
            QTest::addRow("close %s", where) << QString(where) << false;
            QTest::addRow("exit %s", where) << QString(where) << true;
        }
    }
    void closesFromEveryState() {
        QFETCH(QString, where);
        QFETCH(bool, exit);
        reach(where);
        // A modified editor would raise a save question that nothing inside exec below would
        // answer.
        probe(bench->form).editor()->setModified(false); // nothing to ask about
        if (where == "input") {
            // Loaded after `reach`, which did nothing for "input", so the only program is the one
            // that waits in INPUT.
            bench->loadProgram("INPUT A\r\nEND");
            probe(bench->form).editor()->setModified(false);
            // Closed while the input dialog waits for the user.
            onNextModal<InputDialog>([this, exit](InputDialog*) {
                // Here Exit ends the event loop from inside the dialog's callback, while the close
                // path goes through the window.
                if (exit)
                    QCoreApplication::exit(0);
                else
                    bench->form->close();
            });
            // Deferred so F9 is handled once exec below is running, where the dialog and the close
            // must end the loop.
            QTimer::singleShot(0, [this] { bench->press(Qt::Key_F9); });
        } else {
            // With the form as context, the callback is dropped if the form is destroyed before
            // the timer fires.
            QTimer::singleShot(0, bench->form.get(), [this, exit] {
                if (exit)
                    probe(bench->form).exitAction()->trigger();
                else
                    bench->form->close();
            });
        }
        // Returns only after the close or the exit has ended the loop.
        QApplication::exec();
        // After Exit the window may still be shown, so visibility is checked only for the close
        // box.
        if (!exit) QVERIFY(!bench->form->isVisible());
        bench->form->shutDown(); // what main() does after the event loop
        QVERIFY(!bench->run().runAlive());
        QVERIFY(bench->run().mostThreadsAlive() <= 1);
        // The window is destroyed with the run already ended, so no worker may still reach it.
        bench.reset(); // the window goes; no worker may touch it
    }

    // 160 random steps, with the single-thread and no-reload rules checked after every step.
    void randomCommandSequences() {
        const QByteArray programs[] = {
            "10 A=A+1\r\nPRINT A;\r\nGOTO 10",
            "10 FOR I=1 TO 3\r\nDELAY 30\r\nNEXT I\r\nB=B+1\r\nGOTO 10",
            "10 INPUT A\r\nPRINT A\r\nINPUT \"$\",K\r\nGOTO 10",
            "A=1\r\nSTOP\r\nGOTO 99",
        };
        // Every input dialog and question box is answered, at random.
        QRandomGenerator random(4);
        // The fixed seed of 4 replays the same sequence on each run. The timer answers whatever
        // modal is active every 15 ms, so no step blocks on a dialog.
        QTimer answers;
        answers.setInterval(15);
        connect(&answers, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = dynamic_cast<InputDialog*>(modal)) {
                // One answer in four stops the run. Key requests get X or C, with or without Ctrl,
                // and other requests get a number from 0 to 99.
                if (random.bounded(4) == 0)
                    dialog->stopAndExit();
                else if (dialog->request() == ReqKeyInput)
                    QTest::keyClick(dialog, random.bounded(2) ? Qt::Key_X : Qt::Key_C,
                                    random.bounded(2) ? Qt::ControlModifier : Qt::NoModifier);
                else {
                    dialog->setAnswerText(QString::number(random.bounded(100)));
                    dialog->acceptAnswer();
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // Discard, when offered, drops unsaved text so no save dialog follows; any other
                // box is accepted.
                if (QAbstractButton* discard = box->button(QMessageBox::Discard))
                    discard->click();
                else
                    box->accept();
            }
        });
        answers.start();
        const int keys[] = {Qt::Key_F9, Qt::Key_F8, Qt::Key_F2, Qt::Key_F4};
        for (int step = 0; step < 160; ++step) {
            // 0 to 5 (six in ten) press a run key, 6 types a program, 7 moves the caret without
            // editing, 8 starts a named new program, and 9 waits up to 39 ms.
            const int choice = random.bounded(10);
            if (choice < 6) {
                bench->press(keys[random.bounded(4)]);
            } else if (choice == 6) {
                bench->typeProgram(programs[random.bounded(4)]);
            } else if (choice == 7) {
                QTest::keyClick(probe(bench->form).editor(), Qt::Key_Left);
            } else if (choice == 8) {
                probe(bench->form).newAction()->trigger();
                bench->typeProgram(programs[random.bounded(4)]);
                bench->form->setFileName(bench->path("stress.bas"));
            } else {
                QTest::qWait(random.bounded(40));
            }
            QVERIFY(bench->run().mostThreadsAlive() <= 1);
            QCOMPARE(bench->run().loadsUnderLiveRun(), 0);
        }
        // More than five threads shows that the random steps really started runs.
        QVERIFY(bench->run().threadsStarted() > 5);
        QTimer::singleShot(0, bench->form.get(), [this] {
            probe(bench->form).editor()->setModified(false);
            bench->form->close();
        });
        QApplication::exec();
        // Stopped only after exec returns, since boxes may still appear during the close.
        answers.stop();
        bench->form->shutDown();
        QVERIFY(!bench->run().runAlive());
        // Exactly one: a run was alive at some point, and never two at once.
        QCOMPARE(bench->run().mostThreadsAlive(), 1);
    }
};

// The settings object and the Application are declared first, so both outlive the test object.
int main(int argc, char** argv) {
    orvale::testing::PrivateSettings settings;
    Application app(argc, argv);
    CloseAndStressTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "close_and_stress_test.moc"
