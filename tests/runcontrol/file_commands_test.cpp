// The file commands in the real window with real files in a temporary folder:
// the ".bas" rule, line ends and 8-bit bytes kept, failures shown in the
// error box, and the question before changed text would be lost.
#include "Workbench.h"
#include "support/WindowSettings.h"

#include <QFileInfo>

#include <unistd.h>

using namespace orvale;
using namespace orvale::testing;

class FileCommandsTest : public WorkbenchTest {
    Q_OBJECT

    QString title() { return bench->form->windowTitle(); }

private slots:
    // Each row pairs the name typed in the file dialog with the file expected on disk: ".bas" is
    // added unless the name already ends in it, in any letter case, so "prog.txt" becomes
    // "prog.txt.bas" rather than keeping its other extension.
    void saveAddsBasOnlyWhenMissing_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "prog"
                                      << "prog.bas";
        QTest::newRow("has .bas") << "prog.bas"
                                  << "prog.bas";
        QTest::newRow("upper case") << "PROG.BAS"
                                    << "PROG.BAS";
        QTest::newRow("other extension") << "prog.txt"
                                         << "prog.txt.bas";
    }
    // The dialog's answer is set with chooseFile before the command that opens it, because the
    // dialog is modal and the click does not return until it is answered.
    void saveAddsBasOnlyWhenMissing() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        bench->typeProgram("PRINT 1");
        chooseFile(bench->path(chosen));
        probe(bench->form).saveButton()->click(); // Save
        QCOMPARE(fileBytes(bench->path(written)), QByteArray("PRINT 1"));
        QCOMPARE(title(), "Orvale Simulator - " + bench->path(written));
        QCOMPARE(bench->form->fileName(), bench->path(written));
        QCOMPARE(bench->state(), rsModified); // Save does not reload
        // Saved again unchanged: the pre-filled name gets no second ".bas".
        chooseFile(QString()); // the dialog as pre-filled
        probe(bench->form).saveAction()->trigger();
        // The second save takes the pre-filled name, which already ends in ".bas" (for example
        // "prog.txt.bas"), so no ".bas.bas" file may appear in the folder.
        QCOMPARE(QDir(bench->folder.path()).entryList(QDir::Files).filter(".bas.bas"),
                 QStringList());
    }

    // A program without a name gets one when it is run, as Save gives it:
    // ".bas" added, and among the recent files. Cancelled, nothing runs,
    // nothing more is shown and the text stays unsaved.
    void runNamesAProgramAsSaveDoes() {
        // New first, so the program has no file name and F9 must ask for one.
        probe(bench->form).newAction()->trigger();
        bench->typeProgram("PRINT 3");
        chooseFile(bench->path("myblink"));
        bench->press(Qt::Key_F9);
        QTRY_VERIFY(bench->console().contains("3"));
        QCOMPARE(bench->form->fileName(), bench->path("myblink.bas"));
        QCOMPARE(fileBytes(bench->path("myblink.bas")), QByteArray("PRINT 3"));
        // Only the name with ".bas" added is written, with no file under the typed name "myblink".
        QVERIFY(!QFileInfo::exists(bench->path("myblink")));
        // The run-time name is put first among the recent files, as Save does.
        QCOMPARE(window_settings::recentFiles().value(0), bench->path("myblink.bas"));
    }
    void cancelledRunNameQuestionIsNoError() {
        probe(bench->form).newAction()->trigger();
        bench->typeProgram("PRINT 3");
        // noBox must still report nothing seen after F9, so cancelling the name dialog shows no
        // box at all.
        MessageBoxAnswer noBox;
        cancelFileDialog();
        bench->press(Qt::Key_F9);
        QVERIFY2(!noBox.seen(), qPrintable(noBox.text()));
        QCOMPARE(bench->state(), rsModified);
        QCOMPARE(bench->form->fileName(), QString());
        // Nothing printed "3", so the run never started.
        QVERIFY(bench->console().filter("3").isEmpty());
    }

    // Save As writes the name exactly as chosen, with no ".bas" added. The file name changes to
    // it, but the title keeps the plain "Orvale Simulator".
    void saveAsKeepsNameAndTitle() {
        bench->typeProgram("PRINT 2");
        chooseFile(bench->path("plain"));
        probe(bench->form).saveAsAction()->trigger();
        QCOMPARE(fileBytes(bench->path("plain")), QByteArray("PRINT 2"));
        QCOMPARE(bench->form->fileName(), bench->path("plain"));
        QCOMPARE(title(), QStringLiteral("Orvale Simulator"));
    }

    // The high row holds all 128 bytes from 128 to 255. The controls row holds the 29 bytes from 1
    // to 31 other than CR and LF, since those two are covered by the line-end rows; byte 0 is not
    // included.
    void openAndSaveKeepEveryByteAndLineEnd_data() {
        QTest::addColumn<QByteArray>("content");
        QByteArray high;
        for (int b = 128; b < 256; ++b) high += char(b);
        QByteArray controls;
        for (int b = 1; b < 32; ++b)
            if (b != '\r' && b != '\n') controls += char(b);
        QTest::newRow("CR LF") << QByteArray("A=1\r\nPRINT A\r\nEND");
        QTest::newRow("LF") << QByteArray("A=1\nPRINT A\nEND");
        QTest::newRow("CR") << QByteArray("A=1\rPRINT A\rEND");
        QTest::newRow("line end at the end") << QByteArray("A=1\nEND\n");
        // The high bytes appear both bare after REM and inside a quoted string, so both contexts
        // are checked.
        QTest::newRow("bytes 128 to 255") << ("REM " + high + "\r\nREM \"" + high + "\"");
        QTest::newRow("control bytes") << ("REM " + controls + "\nEND");
    }
    void openAndSaveKeepEveryByteAndLineEnd() {
        QFETCH(QByteArray, content);
        const QString name = bench->path("in.bas");
        writeFile(name, content);
        chooseFile(name);
        probe(bench->form).openButton()->click(); // Open
        QCOMPARE(bench->state(), rsReset);
        QCOMPARE(title(), "Orvale Simulator - " + name);
        // Each lone CR, lone LF or CR LF pair ends one line, so the pair is subtracted once. For
        // example, "A=1\r\nPRINT A\r\nEND" gives 2+2-2+1 = 3 lines, and "A=1\nEND\n" gives 2+0-0+1
        // = 3, its last line empty.
        QCOMPARE(probe(bench->form).editor()->lines(),
                 content.count('\n') + content.count('\r') - content.count("\r\n") + 1);
        // Edited and saved back: the same bytes and line ends.
        probe(bench->form).editor()->setFocus();
        // Typing X and then Backspace at the very end marks the text as changed without altering
        // it, so the save that follows writes the editor's text. The result must match the input
        // byte for byte.
        QTest::keyClick(probe(bench->form).editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(probe(bench->form).editor(), "X");
        QTest::keyClick(probe(bench->form).editor(), Qt::Key_Backspace);
        chooseFile(bench->path("out.bas"));
        probe(bench->form).saveAction()->trigger();
        QCOMPARE(fileBytes(bench->path("out.bas")), content);
        // Reopened: still the same.
        chooseFile(bench->path("out.bas"));
        probe(bench->form).openAction()->trigger();
        // After reopening, the editor's own bytes must still equal the original content, with line
        // ends unchanged.
        QCOMPARE(bench->form->editorBytes(), content);
    }

    void lfProgramRunsWithItsLines() {
        const QString name = bench->path("lf.bas");
        writeFile(name, "A=1\nB=2\nEND");
        chooseFile(name);
        probe(bench->form).openAction()->trigger();
        QCOMPARE(bench->state(), rsReset);
        // F8 steps. The paused line is selected together with its LF line end, so the selection is
        // "A=1\n".
        bench->press(Qt::Key_F8);
        QTRY_VERIFY(bench->run().paused());
        QTRY_COMPARE(bench->selectedText(), QStringLiteral("A=1\n"));
        bench->press(Qt::Key_F8);
        QTRY_COMPARE(bench->selectedText(), QStringLiteral("B=2\n"));
        QTRY_COMPARE(bench->state(), rsStopped); // the line shows just before the pause
        // F9 runs the rest to END, and the state returns to rsReset.
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(fileBytes(name), QByteArray("A=1\nB=2\nEND")); // run and reload kept LF
    }

    void unwritableTargetShowsErrorAndStops() {
        // A path below a regular file cannot be created, not even by root.
        writeFile(bench->path("file"), "x");
        bench->typeProgram("PRINT 3");
        MessageBoxAnswer error;
        // "file" is a regular file, so "file/prog.bas" can never be created.
        chooseFile(bench->path("file/prog.bas"));
        // Through the event loop, whose error box shows what a handler throws.
        QTest::mouseClick(probe(bench->form).saveButton(), Qt::LeftButton);
        QTRY_VERIFY(error.seen());
        QVERIFY(error.text().contains("Cannot create file"));
        // The name stays the one in use before the failed Save, so the command left nothing half
        // done.
        QCOMPARE(bench->form->fileName(), QStringLiteral("NoName.Bas")); // the command stopped
    }

    void readOnlyFolderWritesTheFileInPlace() {
        if (geteuid() == 0) QSKIP("root writes into read-only folders");
        QDir(bench->folder.path()).mkdir("ro");
        const QString name = bench->path("ro/prog.bas");
        writeFile(name, "OLD");
        // The folder keeps only read and search rights, so no new file can be made beside
        // prog.bas. Save As must still succeed by writing into the existing file.
        QFile::setPermissions(bench->path("ro"), QFile::ReadOwner | QFile::ExeOwner);
        bench->typeProgram("NEW");
        chooseFile(name);
        probe(bench->form).saveAsAction()->trigger();
        QCOMPARE(fileBytes(name), QByteArray("NEW"));
        // Write rights are given back so the temporary folder's contents can be deleted
        // afterwards.
        QFile::setPermissions(bench->path("ro"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // With typed text and no name, New writes to NoName.Bas in the work folder without asking,
    // then empties the editor and drops the name.
    void newWritesCurrentFileThenForgetsIt() {
        bench->typeProgram("PRINT 4");
        probe(bench->form).newAction()->trigger(); // written to NoName.Bas: nothing is asked
        QCOMPARE(fileBytes(bench->path("NoName.Bas")), QByteArray("PRINT 4"));
        QCOMPARE(probe(bench->form).editor()->text(), QString());
        QCOMPARE(bench->form->fileName(), QString());
        QCOMPARE(bench->state(), rsIdle);
        // Unchanged text and no file: the second New writes nothing, asks nothing.
        QFile::remove(bench->path("NoName.Bas"));
        probe(bench->form).newAction()->trigger();
        QVERIFY(!QFileInfo::exists(bench->path("NoName.Bas")));
    }

    void changedTextIsNotLostWithoutAsking_data() {
        QTest::addColumn<QString>("command");
        // Buttons are stored as int in the data table and cast back to StandardButton when the
        // test answers.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("textKept");
        QTest::newRow("New, cancel") << "New" << int(QMessageBox::Cancel) << true;
        QTest::newRow("New, discard") << "New" << int(QMessageBox::Discard) << false;
        QTest::newRow("New, save") << "New" << int(QMessageBox::Save) << false;
        QTest::newRow("Open, cancel") << "Open" << int(QMessageBox::Cancel) << true;
        QTest::newRow("Open, discard") << "Open" << int(QMessageBox::Discard) << false;
        QTest::newRow("Exit, cancel") << "Exit" << int(QMessageBox::Cancel) << true;
        QTest::newRow("Close, cancel") << "Close" << int(QMessageBox::Cancel) << true;
    }
    void changedTextIsNotLostWithoutAsking() {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(bool, textKept);
        writeFile(bench->path("other.bas"), "OTHER");
        // After New there is no file name, so a Save answer needs the file dialog, which is
        // answered with kept.bas.
        if (command == "New")
            probe(bench->form).newAction()->trigger(); // no file name from here on
        bench->typeProgram("MINE");
        QString question;
        // The answer is set up before the command. The question's text is copied into question so
        // the test can check that it asks about saving changes.
        answerQuestion(QMessageBox::StandardButton(answer), &question);
        if (answer == QMessageBox::Save) chooseFile(bench->path("kept.bas"));
        // Open asks for a file only after the question is passed, so the dialog answer is queued
        // only when the answer is not Cancel.
        if (command == "Open" && answer != QMessageBox::Cancel)
            chooseFile(bench->path("other.bas"));
        if (command == "New") probe(bench->form).newAction()->trigger();
        if (command == "Open") probe(bench->form).openAction()->trigger();
        if (command == "Exit") probe(bench->form).exitAction()->trigger();
        // close() returns false because Cancel refused the close, so the window must still be
        // visible.
        if (command == "Close") QVERIFY(!bench->form->close());
        QVERIFY(question.contains("save the changes"));
        QCOMPARE(probe(bench->form).editor()->text() == "MINE", textKept);
        // Exit and Close appear only with Cancel, so in every row the window must still be shown.
        QCOMPARE(bench->form->isVisible(), true);
        if (answer == QMessageBox::Save)
            QCOMPARE(fileBytes(bench->path("kept.bas")), QByteArray("MINE"));
    }

    void openWhileRunningEndsTheRunFirst() {
        writeFile(bench->path("next.bas"), "B=5\r\nEND");
        // A loop without end, slowed by DELAY, keeps the run alive until Open ends it.
        bench->loadProgram("10 A=A+1\r\nDELAY 20\r\nGOTO 10");
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsRunning);
        chooseFile(bench->path("next.bas"));
        probe(bench->form).openAction()->trigger();
        // Open leaves rsReset at once, with no waiting. The run is no longer alive, and no load
        // happened while a run was alive.
        QCOMPARE(bench->state(), rsReset);
        QVERIFY(!bench->run().runAlive());
        QCOMPARE(bench->run().loadsUnderLiveRun(), 0);
        bench->press(Qt::Key_F9);
        // The next F9 runs the opened program, so variable 1 shows the 5 it assigns.
        QTRY_COMPARE(bench->variable(1), QStringLiteral("5"));
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->run().mostThreadsAlive(), 1);
    }

    void openOfMissingFileShowsErrorAndChangesNothing() {
        bench->loadProgram("PRINT 6");
        MessageBoxAnswer error;
        chooseFile(bench->path("missing.bas"));
        // The click goes through the event loop so that the error box raised by the handler is
        // shown and recorded.
        QTest::mouseClick(probe(bench->form).openButton(), Qt::LeftButton);
        QTRY_VERIFY(error.seen());
        QCOMPARE(probe(bench->form).editor()->text(), QStringLiteral("PRINT 6"));
        // The failed Open keeps the loaded text and the rsReset state it had before.
        QCOMPARE(bench->state(), rsReset);
    }
};

int main(int argc, char** argv) {
    // The settings object is made before the application and the test, and it lasts for the whole
    // run.
    orvale::testing::PrivateSettings settings;
    Application app(argc, argv);
    FileCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "file_commands_test.moc"
