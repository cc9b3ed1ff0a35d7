// The program file is never overwritten unseen and never rewritten for
// nothing: a file changed by another program (or there before the window
// read it) is written only after a question; a file that holds the editor's
// bytes is left alone; failed writes say why and leave every command working;
// a failed Open changes nothing; Save asks about the file it really writes;
// lines the user did not edit keep their bytes; and a run that saves and
// loads back the editor's own text leaves the editor as it was.
#include "Workbench.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFileSystemModel>
#include <QFileInfo>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvale;
using namespace orvale::testing;

namespace {

// What a question box showed.
struct Question {
    bool seen = false;
    QString text;
    QStringList buttons;
};

// Clicks the button named `button` in the next file question (the box that
// offers Overwrite), and records its text and buttons; other boxes (the file
// dialog's replace question, "save the changes?") are left to their answers.
void answerFileQuestion(const QString& button, std::shared_ptr<Question> question,
                        int tries = 1000) {
    QTimer::singleShot(5, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QAbstractButton* chosen = nullptr;
        bool overwrite = false; // the file question offers Overwrite
        if (box != nullptr)
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == button) chosen = b;
                if (b->text() == "Overwrite") overwrite = true;
            }
        if (!overwrite) chosen = nullptr;
        if (chosen == nullptr) {
            if (tries > 0) answerFileQuestion(button, question, tries - 1);
            return;
        }
        question->seen = true;
        question->text = box->text();
        for (QAbstractButton* b : box->buttons()) question->buttons << b->text();
        question->buttons.sort();
        chosen->click();
    });
}

// Answers the next error box (not the questions before it) and records its text.
void answerErrorBox(std::shared_ptr<Question> error, int tries = 1000) {
    QTimer::singleShot(5, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->icon() != QMessageBox::Critical) {
            if (tries > 0) answerErrorBox(error, tries - 1);
            return;
        }
        error->seen = true;
        error->text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

// Chooses `path` in the next file dialog once it has read its folder. The
// dialog takes a file selected in its list over the typed name, and drops
// that selection on typing only while the name field has the focus: the
// selection is cleared here.
void chooseFileOnceLoaded(const QString& path, int tries = 1000) {
    QTimer::singleShot(5, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* model = dialog != nullptr ? dialog->findChild<QFileSystemModel*>() : nullptr;
        if (model == nullptr || model->rowCount(model->index(dialog->directory().path())) == 0) {
            if (tries > 0) chooseFileOnceLoaded(path, tries - 1);
            return;
        }
        for (auto* view : dialog->findChildren<QAbstractItemView*>())
            if (view->selectionModel() != nullptr) view->selectionModel()->clearSelection();
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    });
}

QDateTime modified(const QString& path) {
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

// An old time stamp, so that a rewrite within the same second shows.
void makeOld(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)),
                     QFileDevice::FileModificationTime);
}

} // namespace

class FileGuardTest : public WorkbenchTest {
    Q_OBJECT

    QsciScintilla* editor() { return probe(bench->form).editor(); }
    QByteArray editorText() { return bench->form->editorBytes(); }

    // The file written with `bytes` and opened with File open: rsReset.
    void open(const QString& path, const QByteArray& bytes) {
        writeFile(path, bytes);
        chooseFile(path);
        probe(bench->form).openAction()->trigger();
        QCOMPARE(bench->form->fileName(), path);
        QCOMPARE(bench->state(), rsReset);
    }
    // Types `text` at the end of line `line` (0-based), as the user does.
    void typeAtEndOf(int line, const QString& text) {
        editor()->setFocus();
        editor()->setCursorPosition(line, editor()->text(line).remove('\r').remove('\n').size());
        QTest::keyClicks(editor(), text);
    }
    bool consoleHas(const QString& text) { return bench->console().contains(text); }
    // The command as the user gives it.
    void command(const QString& name) {
        if (name == "Run") bench->press(Qt::Key_F9);
        if (name == "Step") bench->press(Qt::Key_F8);
        if (name == "Reset") bench->press(Qt::Key_F4);
        if (name == "New") probe(bench->form).newAction()->trigger();
        if (name == "Save") {
            chooseFile(bench->form->fileName());
            probe(bench->form).saveAction()->trigger();
        }
        if (name == "Close") bench->form->close(); // one question, about the file
    }

private slots:
    // Another program changed the file after the window read it: every
    // command that would write it asks first, with the choices that fit it.
    void changedFileIsNotOverwrittenUnasked_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("disk");   // the file afterwards
        QTest::addColumn<QByteArray>("editor"); // the editor afterwards
        QTest::addColumn<int>("state");
        const QByteArray mine = "PRINT 4321", theirs = "PRINT 1234";
        QTest::newRow("Run, Reload") << "Run"
                                     << "Reload" << theirs << theirs << int(rsReset);
        QTest::newRow("Run, Overwrite") << "Run"
                                        << "Overwrite" << mine << mine << int(rsReset);
        QTest::newRow("Run, Cancel") << "Run"
                                     << "Cancel" << theirs << mine << int(rsModified);
        QTest::newRow("Step, Overwrite") << "Step"
                                         << "Overwrite" << mine << mine << int(rsStopped);
        QTest::newRow("Reset, Reload") << "Reset"
                                       << "Reload" << theirs << theirs << int(rsReset);
        QTest::newRow("Reset, Cancel") << "Reset"
                                       << "Cancel" << theirs << mine << int(rsModified);
        QTest::newRow("Save, Reload") << "Save"
                                      << "Reload" << theirs << theirs << int(rsReset);
        QTest::newRow("Save, Overwrite") << "Save"
                                         << "Overwrite" << mine << mine << int(rsModified);
        QTest::newRow("Save, Cancel") << "Save"
                                      << "Cancel" << theirs << mine << int(rsModified);
        QTest::newRow("New, Overwrite") << "New"
                                        << "Overwrite" << mine << QByteArray() << int(rsIdle);
        QTest::newRow("New, Discard") << "New"
                                      << "Discard my text" << theirs << QByteArray() << int(rsIdle);
        QTest::newRow("New, Cancel") << "New"
                                     << "Cancel" << theirs << mine << int(rsModified);
        QTest::newRow("Close, Overwrite") << "Close"
                                          << "Overwrite" << mine << mine << int(rsResetRequest);
        QTest::newRow("Close, Discard")
            << "Close"
            << "Discard my text" << theirs << mine << int(rsResetRequest);
        QTest::newRow("Close, Cancel") << "Close"
                                       << "Cancel" << theirs << mine << int(rsModified);
    }
    void changedFileIsNotOverwrittenUnasked() {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QFETCH(QByteArray, disk);
        QFETCH(QByteArray, editor);
        QFETCH(int, state);
        const QString path = bench->path("t.bas");
        open(path, "PRINT 432");
        typeAtEndOf(0, "1");
        QCOMPARE(bench->state(), rsModified);
        writeFile(path, "PRINT 1234"); // another program
        auto question = std::make_shared<Question>();
        answerFileQuestion(answer, question);
        this->command(command);
        QTRY_VERIFY(question->seen);
        QVERIFY2(question->text.contains("t.bas was changed outside the workbench"),
                 qPrintable(question->text));
        // Closing asks once, and the one question says both.
        if (command == "Close")
            QVERIFY2(question->text.startsWith("The program has changed since it was last saved"),
                     qPrintable(question->text));
        const QStringList choices = command == "New" || command == "Close"
                                        ? QStringList{"Cancel", "Discard my text", "Overwrite"}
                                        : QStringList{"Cancel", "Overwrite", "Reload"};
        QCOMPARE(question->buttons, choices);
        QTRY_COMPARE(int(bench->state()), state);
        QCOMPARE(fileBytes(path), disk);
        QCOMPARE(editorText(), editor);
        if (command == "Run" && answer != "Cancel")
            QTRY_VERIFY(consoleHas(QString::fromLatin1(editor.mid(6))));
        QCOMPARE(bench->form->isVisible(), command != "Close" || answer == "Cancel");
    }

    // A NoName.Bas left from an earlier session is a file the window has not
    // read: typed text does not replace it unasked, and an untouched editor
    // does not empty it.
    void leftoverNoNameIsNotOverwrittenUnasked_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QString>("answer"); // empty: no question
        QTest::addColumn<QByteArray>("disk");
        QTest::newRow("New, untouched") << "New" << QByteArray() << "" << QByteArray("PRINT 77");
        QTest::newRow("New, typed, Discard")
            << "New" << QByteArray("PRINT 5") << "Discard my text" << QByteArray("PRINT 77");
        QTest::newRow("New, typed, Overwrite")
            << "New" << QByteArray("PRINT 5") << "Overwrite" << QByteArray("PRINT 5");
        QTest::newRow("Run, typed, Reload")
            << "Run" << QByteArray("PRINT 5") << "Reload" << QByteArray("PRINT 77");
        QTest::newRow("Run, typed, Cancel")
            << "Run" << QByteArray("PRINT 5") << "Cancel" << QByteArray("PRINT 77");
    }
    void leftoverNoNameIsNotOverwrittenUnasked() {
        QFETCH(QString, command);
        QFETCH(QByteArray, typed);
        QFETCH(QString, answer);
        QFETCH(QByteArray, disk);
        const QString noName = bench->path("NoName.Bas");
        writeFile(noName, "PRINT 77");
        if (!typed.isEmpty()) bench->typeProgram(typed);
        auto question = std::make_shared<Question>();
        if (!answer.isEmpty()) answerFileQuestion(answer, question);
        this->command(command);
        if (answer.isEmpty()) {
            QCOMPARE(bench->state(), rsIdle);
            QVERIFY(!question->seen);
        } else {
            QTRY_VERIFY(question->seen);
            QVERIFY2(question->text.contains("NoName.Bas already exists, and the workbench has "
                                             "not read it"),
                     qPrintable(question->text));
        }
        QCOMPARE(fileBytes(noName), disk);
        if (answer == "Reload") QTRY_VERIFY(consoleHas("77"));
    }

    // The everyday case: a run of an unedited program while another
    // program replaces the file. The end of the run writes nothing, asks
    // nothing, and shows the new text.
    void unchangedEditorTakesTheNewFileQuietly() {
        const QString path = bench->path("t.bas");
        open(path, "INPUT A\r\nPRINT A");
        onNextModal<InputDialog>([path](InputDialog* dialog) {
            writeFile(path, "PRINT 999"); // while the run waits for its answer
            QTest::keyClicks(probe(dialog).answerField(), "5");
            QTest::keyClick(probe(dialog).answerField(), Qt::Key_Return);
        });
        MessageBoxAnswer noBox;
        bench->press(Qt::Key_F9);
        QTRY_VERIFY(consoleHas("5"));
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(fileBytes(path), QByteArray("PRINT 999"));
        QCOMPARE(editorText(), QByteArray("PRINT 999"));
        QVERIFY(bench->errorPanel().contains("t.bas was changed on disk"));
        QVERIFY(!noBox.seen());
        probe(bench->form).runAction()->trigger(); // and the new text runs
        QTRY_VERIFY(consoleHas("999"));
    }

    // No command rewrites a file that holds the editor's bytes already: its
    // time stamp stays through runs, a reset, an edit undone and Save.
    void fileHoldingTheTextIsNotRewritten() {
        const QString path = bench->path("same.bas");
        open(path, "PRINT 42");
        makeOld(path);
        const QDateTime before = modified(path);
        for (int round = 0; round < 2; ++round) {
            bench->press(Qt::Key_F8);
            QTRY_COMPARE(bench->state(), rsStopped);
            bench->press(Qt::Key_F4);
            QCOMPARE(bench->state(), rsReset);
            bench->press(Qt::Key_F9);
            QTRY_COMPARE(bench->console().count("42"), round + 1);
            QTRY_COMPARE(bench->state(), rsReset);
        }
        typeAtEndOf(0, "0");
        QTest::keyClick(editor(), Qt::Key_Backspace);
        QCOMPARE(bench->state(), rsModified);
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->console().count("42"), 3);
        command("Save");
        QCOMPARE(fileBytes(path), QByteArray("PRINT 42"));
        QCOMPARE(modified(path), before);
    }

    // A read-only program runs again and again (its end writes nothing).
    void readOnlyProgramRunsAgainAndAgain() {
        const QString path = bench->path("ro.bas");
        open(path, "PRINT 8");
        makeOld(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const QDateTime before = modified(path);
        MessageBoxAnswer noBox;
        for (int round = 1; round <= 3; ++round) {
            bench->press(Qt::Key_F9);
            QTRY_COMPARE(bench->console().count("8"), round);
            QTRY_COMPARE(bench->state(), rsReset);
        }
        QVERIFY(!noBox.seen());
        QCOMPARE(modified(path), before);
    }

    // The folder of the current file went away: every command that writes
    // says why, keeps the text in rsModified, and works again once the
    // folder is back.
    void failedWriteExplainsAndLeavesCommandsWorking_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Run") << "Run";
        QTest::newRow("Step") << "Step";
        QTest::newRow("Reset") << "Reset";
        QTest::newRow("New") << "New";
    }
    void failedWriteExplainsAndLeavesCommandsWorking() {
        QFETCH(QString, command);
        QDir(bench->folder.path()).mkdir("sub");
        const QString path = bench->path("sub/p.bas");
        open(path, "PRINT 6");
        typeAtEndOf(0, "5");
        QFile::remove(path);
        QDir(bench->folder.path()).rmdir("sub");
        for (int attempt = 0; attempt < 2; ++attempt) { // the second is not dead either
            MessageBoxAnswer error;
            QTimer::singleShot(0, bench->form.get(), [&] { this->command(command); });
            QTRY_VERIFY(error.seen());
            QVERIFY2(error.text().contains("No such file or directory"), qPrintable(error.text()));
            QTRY_COMPARE(bench->state(), rsModified);
            QCOMPARE(editorText(), QByteArray("PRINT 65"));
            QCOMPARE(bench->form->fileName(), path);
        }
        QDir(bench->folder.path()).mkdir("sub");
        bench->press(Qt::Key_F9);
        QTRY_VERIFY(consoleHas("65"));
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(fileBytes(path), QByteArray("PRINT 65"));
    }

    // A full disk says so, not "Unknown error"; the name stays.
    void fullDiskSaysSo() {
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable()) QSKIP("no /dev/full");
        bench->typeProgram("PRINT 1");
        auto error = std::make_shared<Question>();
        answerErrorBox(error);
        chooseFile(QStringLiteral("/dev/full")); // and yes, replace it
        QTimer::singleShot(0, bench->form.get(),
                           [this] { probe(bench->form).saveAsAction()->trigger(); });
        QTRY_VERIFY(error->seen);
        QVERIFY2(error->text.contains("No space left on device"), qPrintable(error->text));
        QCOMPARE(bench->form->fileName(), QStringLiteral("NoName.Bas"));
        QCOMPARE(bench->state(), rsModified);
    }

    // The writer at work where root's rights would hide the outcome: a child
    // process as an ordinary user when run as root.
    void writesInPlaceOnlyWhereTheFolderTakesNoNewFile() {
        const QString locked = bench->path("locked");
        QDir(bench->folder.path()).mkdir("locked");
        writeFile(locked + "/p.bas", "OLD TEXT");
        writeFile(locked + "/ro.bas", "READ ONLY");
        writeFile(bench->path("free.bas"), "OLD");
        QFile::setPermissions(locked + "/ro.bas", QFile::ReadOwner | QFile::ReadOther);
        struct stat was {};
        ::stat(QFile::encodeName(locked + "/p.bas").constData(), &was);
        const auto expectation = [&] {
            QStringList failures;
            const auto attempt = [&](const QString& name, const QByteArray& bytes) {
                try {
                    write_program_file(name, bytes);
                    return QStringLiteral("written");
                } catch (const std::exception& error) {
                    return QString::fromLocal8Bit(error.what());
                }
            };
            failures << attempt(locked + "/p.bas", "NEW TEXT") << attempt(locked + "/ro.bas", "X")
                     << attempt(locked + "/new.bas", "X")
                     << attempt(bench->path("free.bas"), "NEW");
            return failures;
        };
        QStringList outcome;
        ::chmod(QFile::encodeName(locked).constData(), 0555);
        if (geteuid() != 0) {
            outcome = expectation();
        } else {
            // The child's outcome comes back through a pipe, one line each.
            const uid_t nobody = 65534;
            for (const char* name : {"locked", "locked/p.bas", "locked/ro.bas", "free.bas", ""})
                QVERIFY(::chown(QFile::encodeName(bench->path(name)).constData(), nobody, nobody) ==
                        0);
            int pipeEnds[2];
            QVERIFY(::pipe(pipeEnds) == 0);
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(pipeEnds[0]);
                if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(3);
                const QByteArray lines = expectation().join('\n').toLocal8Bit();
                (void)!::write(pipeEnds[1], lines.constData(), size_t(lines.size()));
                ::_exit(0);
            }
            ::close(pipeEnds[1]);
            QByteArray lines;
            char buffer[512];
            for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
                lines.append(buffer, n);
            ::close(pipeEnds[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            QCOMPARE(WEXITSTATUS(status), 0);
            outcome = QString::fromLocal8Bit(lines).split('\n');
        }
        ::chmod(QFile::encodeName(locked).constData(), 0755);
        QCOMPARE(outcome.size(), 4);
        QCOMPARE(outcome[0], QStringLiteral("written")); // in place
        QCOMPARE(fileBytes(locked + "/p.bas"), QByteArray("NEW TEXT"));
        struct stat now {};
        ::stat(QFile::encodeName(locked + "/p.bas").constData(), &now);
        QCOMPARE(now.st_ino, was.st_ino);
        QVERIFY2(outcome[1].contains("Permission denied"), qPrintable(outcome[1]));
        QCOMPARE(fileBytes(locked + "/ro.bas"), QByteArray("READ ONLY"));
        QVERIFY2(outcome[2].contains("Permission denied"), qPrintable(outcome[2]));
        QCOMPARE(outcome[3], QStringLiteral("written")); // through a new file
        QCOMPARE(fileBytes(bench->path("free.bas")), QByteArray("NEW"));
        QCOMPARE(QDir(bench->folder.path()).entryList(QDir::Files).size(), 1); // no leftovers
    }

    // A failed Open changes nothing, the file name included: the next save
    // goes to the file that was open.
    void failedOpenKeepsTheFileName() {
        const QString path = bench->path("mine.bas");
        open(path, "PRINT 3");
        const QString title = bench->form->windowTitle();
        MessageBoxAnswer error;
        chooseFileOnceLoaded(bench->path("missing.bas"));
        QTest::mouseClick(probe(bench->form).openButton(), Qt::LeftButton);
        QTRY_VERIFY(error.seen());
        QCOMPARE(bench->form->fileName(), path);
        QCOMPARE(bench->form->windowTitle(), title);
        QCOMPARE(bench->state(), rsReset);
        typeAtEndOf(0, "1");
        bench->press(Qt::Key_F9);
        QTRY_VERIFY(consoleHas("31"));
        QCOMPARE(fileBytes(path), QByteArray("PRINT 31"));
        QVERIFY(!QFileInfo::exists(bench->path("missing.bas")));
    }

    // Save and the Run-time name question write the name with ".bas" added:
    // they ask about that file, not the name as typed.
    void saveAsksAboutTheFileItWrites_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("written"); // empty: asked, answered No
        QTest::newRow("Save prog, prog.bas exists") << "Save"
                                                    << "prog"
                                                    << "prog.bas"
                                                    << "";
        QTest::newRow("Save prog, prog exists") << "Save"
                                                << "prog"
                                                << "prog"
                                                << "prog.bas";
        QTest::newRow("Run x, x.bas exists") << "Run"
                                             << "x"
                                             << "x.bas"
                                             << "";
        QTest::newRow("Run y, y exists") << "Run"
                                         << "y"
                                         << "y"
                                         << "y.bas";
    }
    void saveAsksAboutTheFileItWrites() {
        QFETCH(QString, command);
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(QString, written);
        writeFile(bench->path(existing), "OLD");
        if (command == "Run") probe(bench->form).newAction()->trigger(); // no name
        bench->typeProgram("PRINT 2");
        QString asked;
        bool stillOpen = false;
        onNextModal<QFileDialog>([&](QFileDialog* dialog) {
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(bench->path(typed));
            if (written.isEmpty())
                onNextModal<QMessageBox>([&, dialog](QMessageBox* box) {
                    asked = box->text();
                    box->button(QMessageBox::No)->click();
                    // No: the dialog stays for another name; then cancelled.
                    QTimer::singleShot(0, [&, dialog] {
                        stillOpen = dialog->isVisible();
                        dialog->reject();
                    });
                });
            static_cast<QDialog*>(dialog)->accept();
        });
        QTimer::singleShot(0, bench->form.get(), [&] {
            if (command == "Save") probe(bench->form).saveAction()->trigger();
            if (command == "Run") bench->press(Qt::Key_F9);
        });
        if (written.isEmpty()) {
            QTRY_VERIFY(stillOpen);
            QVERIFY2(asked.startsWith(existing + " already exists"), qPrintable(asked));
            if (command == "Run") { // no name chosen: nothing runs, nothing more is shown
                QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
                QCOMPARE(bench->state(), rsModified);
                QCOMPARE(bench->form->fileName(), QString());
            }
            QCOMPARE(fileBytes(bench->path(existing)), QByteArray("OLD"));
        } else {
            QTRY_COMPARE(fileBytes(bench->path(written)), QByteArray("PRINT 2"));
            QVERIFY(asked.isEmpty());
            QCOMPARE(fileBytes(bench->path(existing)), QByteArray("OLD"));
        }
    }

    // Lines the user did not edit keep every byte: trailing blanks and their
    // own line ends; the line the user edited loses its trailing blanks.
    void untouchedLinesKeepTheirBytes_data() {
        QTest::addColumn<int>("line");      // the line edited at its end:
        QTest::addColumn<int>("erased");    // characters erased
        QTest::addColumn<QString>("typed"); // then typed, with a trailing blank
        QTest::addColumn<QByteArray>("expected");
        const QByteArray file = "A=1  \r\nB=2\t\nC=3 \rPRINT A+B+C  \r\nEND \t";
        QTest::newRow("first line") << 0 << 3 << "4 " << QByteArray(file).replace("A=1  ", "A=4");
        QTest::newRow("a middle line")
            << 1 << 2 << "5 " << QByteArray(file).replace("B=2\t", "B=5");
        QTest::newRow("the last line")
            << 4 << 0 << " " << QByteArray(file).replace("END \t", "END");
    }
    void untouchedLinesKeepTheirBytes() {
        QFETCH(int, line);
        QFETCH(int, erased);
        QFETCH(QString, typed);
        QFETCH(QByteArray, expected);
        const QString path = bench->path("mixed.bas");
        open(path, "A=1  \r\nB=2\t\nC=3 \rPRINT A+B+C  \r\nEND \t");
        // The caret visits every line before the edit: moving changes nothing.
        editor()->setFocus();
        for (int i = 0; i < 4; ++i) QTest::keyClick(editor(), Qt::Key_Down);
        QTest::keyClick(editor(), Qt::Key_Home, Qt::ControlModifier);
        editor()->setCursorPosition(line, 0);
        QTest::keyClick(editor(), Qt::Key_End);
        for (int i = 0; i < erased; ++i) QTest::keyClick(editor(), Qt::Key_Backspace);
        QTest::keyClicks(editor(), typed);
        // The caret leaves the line: its trailing blanks go.
        QTest::keyClick(editor(), line == 4 ? Qt::Key_Up : Qt::Key_Down);
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(fileBytes(path), expected);
    }

    // A run that saves the editor's text and loads the same bytes back
    // leaves the editor as it was: undo history, caret, selection, scroll.
    void editingSurvivesARun_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Run") << "Run";
        QTest::newRow("Step") << "Step";
        QTest::newRow("Reset") << "Reset";
    }
    void editingSurvivesARun() {
        QFETCH(QString, command);
        QByteArray program;
        for (int i = 0; i < 80; ++i) program += "REM line " + QByteArray::number(i) + "\r\n";
        program += "END";
        open(bench->path("long.bas"), program);
        editor()->setFocus();
        editor()->setCursorPosition(40, 9);
        QTest::keyClicks(editor(), "x");
        editor()->setSelection(40, 4, 40, 8); // "line"
        editor()->setFirstVisibleLine(30);
        QCOMPARE(bench->state(), rsModified);
        this->command(command);
        if (command == "Run") QTRY_COMPARE(bench->state(), rsReset);
        if (command == "Step") QTRY_COMPARE(bench->state(), rsStopped);
        QVERIFY(fileBytes(bench->path("long.bas")).contains("REM line x40\r\n"));
        QVERIFY(editor()->isUndoAvailable());
        if (command == "Step") return; // a pause selects its own line
        int fromLine, fromIndex, toLine, toIndex;
        editor()->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
        QCOMPARE(QList<int>({fromLine, fromIndex, toLine, toIndex}), QList<int>({40, 4, 40, 8}));
        QCOMPARE(editor()->firstVisibleLine(), 30);
        QVERIFY(!editor()->isModified());
        QVERIFY(editor()->isUndoAvailable());
        editor()->undo();
        QCOMPARE(editor()->text(40), QStringLiteral("REM line 40\r\n"));
    }
};

int main(int argc, char** argv) {
    orvale::testing::PrivateSettings settings;
    Application app(argc, argv);
    FileGuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "file_guard_test.moc"
