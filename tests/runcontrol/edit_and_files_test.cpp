// The Edit menu (undo, clipboard, find bar, Go to line) and the other ways
// to open a program (recent files, examples, a dropped file), driven by keys,
// clicks and drops in the real window. Commands that change the program end
// a paused run as typing does; the others keep the pause.
#include "editing/FindBar.h"
#include "Workbench.h"

#include <QCheckBox>
#include <QClipboard>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

using namespace orvale;
using namespace orvale::testing;

// Each test drives the real window through `bench` and reaches its widgets through `probe`. The
// helpers below read the editor's selection, open files by drag and drop, and read the
// recent-files menu.
class EditAndFilesTest : public WorkbenchTest {
    Q_OBJECT

    QsciScintilla* editor() { return probe(bench->form).editor(); }
    FindBar* findBar() { return probe(bench->form).findBar(); }
    // Only the start line is returned; QScintilla reports -1 when nothing is selected, so a search
    // that cleared the selection shows up as -1.
    int selectionLine() {
        int fromLine, fromIndex, toLine, toIndex;
        editor()->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
        return fromLine;
    }
    void caretToStart() {
        editor()->setFocus();
        QTest::keyClick(editor(), Qt::Key_Home, Qt::ControlModifier);
    }
    // A drag of `path` that ends on `target`; true when the drop was taken.
    bool dropFile(QWidget* target, const QString& path) {
        // The drag is simulated by sending the events directly. The drop is sent only if the enter
        // event was accepted, so a refused file returns false rather than looking like a drop that
        // was ignored.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    QStringList recentMenuPaths() {
        QMenu* menu = probe(bench->form).recentFilesMenu();
        // Emitting aboutToShow runs whatever fills the menu when it opens, so the entries read
        // back are current without showing the menu.
        emit menu->aboutToShow();
        QStringList paths;
        // Each entry's path is the text after its first space; a text without a space gives an
        // empty string.
        for (QAction* action : menu->actions()) paths << action->text().section(' ', 1);
        return paths;
    }

private slots:
    // Traced: typing "A=12" and then undo empties the editor, and redo brings it back. After cut,
    // two pastes give "A=12A=12", and one undo removes only the second paste, so each paste is a
    // single undo step.
    void undoRedoAndClipboardKeys() {
        // Starts from an empty program, so undo has nothing older to restore than the typed text.
        bench->typeProgram("");
        QTest::keyClicks(editor(), "A=12");
        bench->press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor()->text(), QString());
        bench->press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(editor()->text(), QStringLiteral("A=12"));
        bench->press(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(editor()->selectedText(), QStringLiteral("A=12"));
        bench->press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("A=12"));
        bench->press(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(editor()->text(), QString());
        bench->press(Qt::Key_V, Qt::ControlModifier);
        bench->press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor()->text(), QStringLiteral("A=12A=12"));
        bench->press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor()->text(), QStringLiteral("A=12"));
    }

    // Matches the exact menu and item texts; returns nullptr when the item is missing, which the
    // caller's QVERIFY catches.
    QAction* editMenuItem(const QString& text) {
        for (QAction* menu : bench->form->menuBar()->actions())
            if (menu->text() == QStringLiteral("Edit"))
                for (QAction* item : menu->menu()->actions())
                    if (item->text() == text) return item;
        return nullptr;
    }

    // Paused at the first statement; the command, by its key or chosen from
    // the Edit menu; then the run has ended (the text changed) or is still
    // paused. The editor's own keys (undo, clipboard) are pressed in the
    // editor, the others where the run left the focus.
    void pauseEndsOnlyWhenTextChanges_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("item"); // chosen from the Edit menu if not empty
        QTest::addColumn<bool>("ends");
        // Every command that alters the text ends the pause; copy, select all, search, Go to line
        // and zoom leave it.
        QTest::newRow("Undo key") << "Ctrl+Z"
                                  << "" << true;
        QTest::newRow("Undo menu") << "Ctrl+Z"
                                   << "Undo" << true;
        QTest::newRow("Redo key") << "Ctrl+Y"
                                  << "" << true;
        QTest::newRow("Redo menu") << "Ctrl+Y"
                                   << "Redo" << true;
        QTest::newRow("Cut key") << "Ctrl+X"
                                 << "" << true;
        QTest::newRow("Cut menu") << "Ctrl+X"
                                  << "Cut" << true;
        QTest::newRow("Paste key") << "Ctrl+V"
                                   << "" << true;
        QTest::newRow("Paste menu") << "Ctrl+V"
                                    << "Paste" << true;
        QTest::newRow("Replace") << "replace"
                                 << "" << true;
        QTest::newRow("Copy menu") << "Ctrl+C"
                                   << "Copy" << false;
        QTest::newRow("Select all menu") << "Ctrl+A"
                                         << "Select all" << false;
        QTest::newRow("Find") << "Ctrl+F"
                              << "" << false;
        QTest::newRow("Find next") << "F3"
                                   << "" << false;
        QTest::newRow("Find previous") << "Shift+F3"
                                       << "" << false;
        QTest::newRow("Go to line") << "Ctrl+G"
                                    << "" << false;
        QTest::newRow("Zoom in") << "Ctrl++"
                                 << "" << false;
    }
    void pauseEndsOnlyWhenTextChanges() {
        QFETCH(QString, command);
        QFETCH(QString, item);
        QFETCH(bool, ends);
        // F8 pauses at the first statement, giving the paused run that each command is tried
        // against.
        bench->loadProgram("A=1\r\nB=2\r\nC=3");
        bench->press(Qt::Key_F8);
        QTRY_VERIFY(bench->run().paused() && bench->state() == rsStopped);
        // What makes the command possible: something to undo or redo, a
        // selection, a clipboard, a search text.
        using Sci = QsciScintillaBase;
        // Appended by message, five bytes, so that undo has something to undo. The rows that keep
        // the pause show that this append does not end the run by itself.
        editor()->SendScintilla(Sci::SCI_APPENDTEXT, 5UL, "\r\nD=4");
        // For redo, the append is undone first so that a redo step exists.
        if (command == "Ctrl+Y") editor()->SendScintilla(Sci::SCI_UNDO);
        // Selects the first three characters, "A=1", so cut and copy have something to act on.
        editor()->SendScintilla(Sci::SCI_SETSEL, 0UL, 3L);
        QApplication::clipboard()->setText(QStringLiteral("E=5"));
        findBar()->findField()->setText(QStringLiteral("B"));
        if (command == "replace") {
            bench->press(Qt::Key_H, Qt::ControlModifier);
            QTRY_VERIFY(findBar()->isVisible());
            findBar()->findField()->setText(QStringLiteral("B"));
            QTest::keyClicks(findBar()->replaceField(), QStringLiteral("X"));
            findBar()->findField()->setFocus();
            QTest::keyClick(findBar()->findField(), Qt::Key_Return); // selects "B"
            QCOMPARE(bench->state(), rsStopped);
            findBar()->replaceField()->setFocus();
            QTest::keyClick(findBar()->replaceField(), Qt::Key_Return);
            QCOMPARE(editor()->text(0), QStringLiteral("A=1\r\n"));
            QCOMPARE(editor()->text(1), QStringLiteral("X=2\r\n"));
        } else if (!item.isEmpty()) {
            QAction* chosen = editMenuItem(item);
            QVERIFY(chosen != nullptr);
            chosen->trigger();
        } else {
            // Undo and clipboard keys must reach the editor; the other keys are pressed where the
            // paused run left the focus.
            if (ends) editor()->setFocus(); // the run gave the console the focus
            // The Go to line dialog is rejected, so the caret does not move and only the pause is
            // tested.
            if (command == "Ctrl+G")
                onNextModal<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
            // "Ctrl++" and the other texts are parsed into a key and its modifiers.
            const QKeyCombination key = QKeySequence(command)[0];
            bench->press(key.key(), key.keyboardModifiers());
        }
        // The state becomes rsModified at once, but the thread ends a little later, hence the
        // polling.
        if (ends) {
            QCOMPARE(bench->state(), rsModified);
            QTRY_VERIFY(!bench->run().runAlive());
        } else {
            QCOMPARE(bench->state(), rsStopped);
            QVERIFY(bench->run().paused());
        }
    }

    void findBarMatchCaseAndWholeWord() {
        bench->typeProgram("PRINT a\r\nprint apple\r\nPRINT A");
        caretToStart();
        bench->press(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(findBar()->isVisible() && findBar()->findField()->hasFocus());
        QTest::keyClicks(findBar()->findField(), QStringLiteral("print"));
        QTest::keyClick(findBar()->findField(), Qt::Key_Return);
        QCOMPARE(selectionLine(), 0);
        bench->press(Qt::Key_F3);
        QCOMPARE(selectionLine(), 1);
        QCOMPARE(editor()->selectedText(), QStringLiteral("print"));
        bench->press(Qt::Key_F3);
        QCOMPARE(selectionLine(), 2);
        bench->press(Qt::Key_F3); // wraps around
        QCOMPARE(selectionLine(), 0);
        bench->press(Qt::Key_F3, Qt::ShiftModifier); // back, wrapping
        QCOMPARE(selectionLine(), 2);

        QTest::mouseClick(findBar()->matchCaseBox(), Qt::LeftButton);
        QVERIFY(findBar()->matchCaseBox()->isChecked());
        bench->press(Qt::Key_F3);
        QCOMPARE(selectionLine(), 1); // only the lower-case one
        bench->press(Qt::Key_F3);
        QCOMPARE(selectionLine(), 1);

        QTest::mouseClick(findBar()->matchCaseBox(), Qt::LeftButton);
        QTest::mouseClick(findBar()->wholeWordBox(), Qt::LeftButton);
        findBar()->findField()->setFocus();
        findBar()->findField()->selectAll();
        QTest::keyClicks(findBar()->findField(), QStringLiteral("a"));
        caretToStart();
        bench->press(Qt::Key_F3);
        QCOMPARE(selectionLine(), 0); // "a", not "apple"
        bench->press(Qt::Key_F3);
        QCOMPARE(selectionLine(), 2);
        QCOMPARE(editor()->selectedText(), QStringLiteral("A"));
        // Nothing found: the selection stays.
        findBar()->findField()->setFocus();
        findBar()->findField()->selectAll();
        QTest::keyClicks(findBar()->findField(), QStringLiteral("GOSUB"));
        QTest::keyClick(findBar()->findField(), Qt::Key_Return);
        QCOMPARE(selectionLine(), 2);
        QTest::keyClick(findBar()->findField(), Qt::Key_Escape);
        QVERIFY(!findBar()->isVisible());
        // Escape hides the bar and gives the focus back to the editor.
        QTRY_VERIFY(editor()->hasFocus());
    }

    void replaceOneAndAllThenUndoAll() {
        bench->typeProgram("A=1\r\nA=A+1\r\nPRINT A");
        caretToStart();
        bench->press(Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY(findBar()->findField()->hasFocus());
        QTest::keyClicks(findBar()->findField(), QStringLiteral("A"));
        QTest::keyClick(findBar()->findField(), Qt::Key_Return);
        findBar()->replaceField()->setFocus();
        QTest::keyClicks(findBar()->replaceField(), QStringLiteral("B"));
        QTest::keyClick(findBar()->replaceField(), Qt::Key_Return); // Replace
        QCOMPARE(editor()->text(), QStringLiteral("B=1\r\nA=A+1\r\nPRINT A"));
        QCOMPARE(selectionLine(), 1); // the next match is selected
        QPushButton* all = nullptr;
        for (QPushButton* button : findBar()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Replace all")) all = button;
        QVERIFY(all != nullptr);
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(editor()->text(), QStringLiteral("B=1\r\nB=B+1\r\nPRINT B"));
        QTest::keyClick(findBar()->replaceField(), Qt::Key_Escape); // back to the editor
        QTRY_VERIFY(editor()->hasFocus());
        // One undo reverts the whole replace all but keeps the single replace made before it.
        bench->press(Qt::Key_Z, Qt::ControlModifier); // all of them, in one step
        QCOMPARE(editor()->text(), QStringLiteral("B=1\r\nA=A+1\r\nPRINT A"));
    }

    void goToLine() {
        bench->typeProgram("A=1\r\nB=2\r\nC=3\r\nD=4");
        caretToStart();
        onNextModal<QInputDialog>([](QInputDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Go to line"));
            QCOMPARE(dialog->intMaximum(), 4);
            dialog->setIntValue(3);
            dialog->accept();
        });
        bench->press(Qt::Key_G, Qt::ControlModifier);
        // Waits until the dialog has closed before reading the caret.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        int line = -1, index = -1;
        editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 2);
        QCOMPARE(index, 0);
    }

    void recentFilesKeptAcrossSessions() {
        QStringList opened;
        // Ten files: the first opened with the Open button, the other nine dropped on the window.
        // `opened` is kept newest first, and the menu keeps the last eight.
        for (int i = 1; i <= 10; ++i) {
            const QString name = bench->path(QStringLiteral("p%1.bas").arg(i));
            writeFile(name, QStringLiteral("PRINT %1").arg(i).toLatin1());
            if (i == 1) {
                chooseFile(name);
                QTest::mouseClick(probe(bench->form).openButton(), Qt::LeftButton);
            } else {
                QVERIFY(dropFile(bench->form.get(), name));
            }
            QTRY_COMPARE(bench->form->fileName(), name);
            opened.prepend(name);
        }
        QCOMPARE(recentMenuPaths(), opened.mid(0, 8)); // the last eight, newest first
        // A new session finds them.
        bench->form->shutDown();
        bench->form = std::make_unique<MainWindow>();
        bench->form->show();
        QVERIFY(QTest::qWaitForWindowActive(bench->form.get()));
        QCOMPARE(recentMenuPaths(), opened.mid(0, 8));
        // Choosing one opens it.
        probe(bench->form).recentFilesMenu()->actions().at(3)->trigger();
        QCOMPARE(bench->form->fileName(), opened.at(3));
        QCOMPARE(editor()->text(), QStringLiteral("PRINT 7"));
        QCOMPARE(bench->state(), rsReset);
        QCOMPARE(recentMenuPaths().first(), opened.at(3));
        // One that went away is reported and leaves the list.
        QFile::remove(opened.at(5));
        // Records whether a message box appeared, here the error for the missing file.
        MessageBoxAnswer error;
        probe(bench->form).recentFilesMenu()->actions().at(5)->trigger();
        QTRY_VERIFY(error.seen());
        QCOMPARE(bench->form->fileName(), opened.at(3));
        QVERIFY(!recentMenuPaths().contains(opened.at(5)));
    }

    void exampleOpensAsUnnamedProgram() {
        const QString folder = MainWindow::examplesFolder();
        QVERIFY(QFileInfo::exists(folder + "/hello.bas"));
        QMenu* examples = probe(bench->form).examplesMenu();
        QStringList names;
        for (QAction* action : examples->actions()) names << action->text();
        // The menu lists the folder's .bas files, sorted by name.
        QCOMPARE(names, QDir(folder).entryList({"*.bas"}, QDir::Files, QDir::Name));
        const QByteArray original = fileBytes(folder + "/hello.bas");
        examples->actions().at(names.indexOf("hello.bas"))->trigger();
        QCOMPARE(editor()->text().toLatin1(), original);
        // An example opens with no file name and a plain title, so a save can never overwrite it.
        QCOMPARE(bench->form->fileName(), QString());
        QCOMPARE(bench->form->windowTitle(), QStringLiteral("Orvale Simulator"));
        // Nothing pending: not modified, and leaving it asks nothing.
        QVERIFY(!editor()->isModified());
        QCOMPARE(bench->state(), rsIdle);
        {
            // Reopening the unchanged example must not raise any box.
            MessageBoxAnswer noBox;
            examples->actions().at(names.indexOf("hello.bas"))->trigger();
            QVERIFY(!noBox.seen());
        }
        // Run asks for a name of its own; the example stays as it was.
        chooseFile(bench->path("mine.bas"));
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->form->fileName(), bench->path("mine.bas"));
        QCOMPARE(fileBytes(bench->path("mine.bas")), original);
        QTRY_VERIFY(!bench->run().runAlive());
        QCOMPARE(fileBytes(folder + "/hello.bas"), original);
        // Unsaved changes to an example are asked about before another opens.
        QTest::keyClicks(editor(), "X");
        QString question;
        // Cancel on the question keeps the changed example, including the typed X.
        answerQuestion(QMessageBox::Cancel, &question);
        examples->actions().at(0)->trigger();
        QVERIFY(question.contains("changed"));
        QVERIFY(editor()->text().contains('X'));
    }

    // An example saved under a name of its own runs from that file.
    void savedExampleRuns() {
        const QString folder = MainWindow::examplesFolder();
        QMenu* examples = probe(bench->form).examplesMenu();
        for (QAction* action : examples->actions())
            if (action->text() == "hello.bas") action->trigger();
        const QByteArray original = fileBytes(folder + "/hello.bas");
        QCOMPARE(editor()->text().toLatin1(), original);
        // Given without an extension, the name is saved as mine.bas, and the program then runs
        // from that file.
        chooseFile(bench->path("mine"));
        probe(bench->form).saveAction()->trigger();
        QCOMPARE(fileBytes(bench->path("mine.bas")), original);
        QCOMPARE(bench->form->fileName(), bench->path("mine.bas"));
        bench->press(Qt::Key_F9);
        QTRY_VERIFY(bench->console().contains("Hello, world!"));
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(fileBytes(folder + "/hello.bas"), original);
    }

    void dropAsksBeforeChangedTextIsLost() {
        const QString name = bench->path("dropped.bas");
        writeFile(name, "PRINT 9");
        bench->typeProgram("PRINT 1");
        QTest::keyClicks(editor(), "2");
        QString question;
        // Cancel keeps the edited "PRINT 12" after the drop on the editor's viewport.
        answerQuestion(QMessageBox::Cancel, &question);
        QVERIFY(dropFile(editor()->viewport(), name)); // on the editor too
        QTRY_VERIFY(!question.isEmpty());
        QCOMPARE(editor()->text(), QStringLiteral("PRINT 12"));
        // Discard lets the second drop, on the window, replace the text and name the window after
        // the file.
        answerQuestion(QMessageBox::Discard);
        QVERIFY(dropFile(bench->form.get(), name));
        QTRY_COMPARE(editor()->text(), QStringLiteral("PRINT 9"));
        QCOMPARE(bench->form->fileName(), name);
        QCOMPARE(bench->form->windowTitle(), "Orvale Simulator - " + name);
        // Only a .bas file is taken: another file is refused by the window
        // and by the editor alike, not taken and ignored.
        writeFile(bench->path("notes.txt"), "x");
        // A .txt file is refused at the drag's enter, by the window and by the editor alike.
        QVERIFY(!dropFile(bench->form.get(), bench->path("notes.txt")));
        QVERIFY(!dropFile(editor()->viewport(), bench->path("notes.txt")));
        QCOMPARE(editor()->text(), QStringLiteral("PRINT 9"));
    }
};

// The settings object and the Application are declared before the test object, so both outlive it.
int main(int argc, char** argv) {
    orvale::testing::PrivateSettings settings;
    Application app(argc, argv);
    EditAndFilesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "edit_and_files_test.moc"
