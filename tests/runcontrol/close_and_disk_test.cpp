// The user's text against the file on disk: a close whose save fails or is
// cancelled keeps the window and the text, on every way of closing; a run
// of an unedited program runs what is on disk now, and says so before it
// runs; a program file deleted on disk is named, and written again only by
// the guarded write. Run on the offscreen platform and, for the window
// manager's close box, on X11 (under Xvfb).
#include "Workbench.h"
#include "debugging/DebugAids.h"

#include <memory>

using namespace orvale;
using namespace orvale::testing;

namespace {

// Answers the next message boxes in turn, each with the button of that text,
// and records the text of every box answered.
void answerBoxes(QStringList buttons, std::shared_ptr<QStringList> seen) {
    if (buttons.isEmpty()) return;
    onNextModal<QMessageBox>([buttons, seen](QMessageBox* box) mutable {
        const QString wanted = buttons.takeFirst();
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove('&') == wanted) chosen = button;
        *seen << box->text();
        if (chosen == nullptr) {
            *seen << "<no button " + wanted + ">";
            return;
        }
        answerBoxes(buttons, seen); // armed before the click ends this box
        chosen->click();
    });
}

} // namespace

// No window manager runs on a bare X server, so the window may never become
// active: the commands are given through their actions, not their keys.
class CloseAndDiskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Workbench> bench;

    MainWindow* form() { return bench->form.get(); }
    QsciScintilla* editor() { return probe(bench->form).editor(); }

    // `path` holding `bytes`, opened as a recent file is: rsReset.
    void open(const QString& path, const QByteArray& bytes) {
        writeFile(path, bytes);
        form()->openProgramNamed(path);
        QCOMPARE(form()->fileName(), path);
        QCOMPARE(bench->state(), rsReset);
    }
    // The window's close box where the window manager's close can be sent
    // (X11), the window's close otherwise.
    void closeBox() {
#if ORVALE_HAVE_XCB
        if (x11Connection() != nullptr) return sendWindowManagerClose(form());
#endif
        QTimer::singleShot(0, form(), [this] { form()->close(); });
    }
    QAction* animateAction() {
        for (QAction* action : form()->findChildren<QAction*>())
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F9)) return action;
        return nullptr;
    }

private slots:
    void init() {
        bench = std::make_unique<Workbench>(false);
        QVERIFY(bench->ok);
    }
    void cleanup() {
        bench.reset();
    }

    // The text is saved on closing and the save fails (a full disk) or is
    // cancelled (the file was changed by another program): the window stays
    // with the text, whichever way the close came. Discarding then closes.
    void closeKeepsTextWhenSaveFails_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("failure");
        for (const char* way : {"close box", "File > Exit", "session end"}) {
            QTest::addRow("%s, full disk", way) << way << "full disk";
            QTest::addRow("%s, conflict cancelled", way) << way << "conflict cancelled";
        }
    }
    void closeKeepsTextWhenSaveFails() {
        QFETCH(QString, way);
        QFETCH(QString, failure);
        const QString path = bench->path("t.bas");
        open(path, "PRINT 1");
        editor()->setCursorPosition(0, 7);
        QTest::keyClicks(editor(), "2");
        QCOMPARE(bench->state(), rsModified);
        QStringList answers;
        if (failure == "full disk") {
            if (!QFileInfo(QStringLiteral("/dev/full")).isWritable()) QSKIP("no /dev/full");
            QFile::remove(path);
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
            answers << "Save"
                    << "OK"; // save the changes? then the error box
        } else {
            writeFile(path, "PRINT 99"); // another program
            answers << "Cancel";         // the one question about the text and the file
        }
        auto seen = std::make_shared<QStringList>();
        answerBoxes(answers, seen);
        bool sessionMayEnd = true;
        if (way == "close box") closeBox();
        if (way == "File > Exit")
            QTimer::singleShot(0, form(), [this] { probe(bench->form).exitAction()->trigger(); });
        if (way == "session end") sessionMayEnd = form()->keepChangesForSessionEnd(true);
        QTRY_COMPARE(seen->size(), answers.size());
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY2(seen->at(0).contains("The program has changed since it was last saved"),
                 qPrintable(seen->join(" | ")));
        if (failure == "full disk")
            QVERIFY2(seen->at(1).contains("No space left on device"), qPrintable(seen->at(1)));
        else
            QVERIFY2(seen->at(0).contains("t.bas was changed outside"), qPrintable(seen->at(0)));
        QVERIFY(!sessionMayEnd || way != "session end");
        QVERIFY(form()->isVisible());
        QCOMPARE(form()->editorBytes(), QByteArray("PRINT 12"));
        QVERIFY(editor()->isModified());
        QCOMPARE(bench->state(), rsModified);
        if (failure != "full disk") QCOMPARE(fileBytes(path), QByteArray("PRINT 99"));

        // Discarding the text lets it go; after a session end's Discard the
        // close asks nothing more.
        seen->clear();
        answerBoxes({failure == "full disk" ? "Discard" : "Discard my text"}, seen);
        if (way == "session end") {
            QVERIFY(form()->keepChangesForSessionEnd(true));
            QCOMPARE(seen->size(), 1);
            MessageBoxAnswer noBox;
            QVERIFY(form()->close());
            QVERIFY(!noBox.seen());
        } else {
            closeBox();
            QTRY_VERIFY(!form()->isVisible());
            QCOMPARE(seen->size(), 1);
        }
        QCOMPARE(form()->editorBytes(), QByteArray("PRINT 12"));
    }

    // Another program changed the file of the loaded, unedited program: the
    // run commands load the new text first, say so before the run, and run
    // it; the old text never runs.
    void runRunsWhatIsOnDisk_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Run (F9)") << "Run";
        QTest::newRow("Animate (Ctrl+F9)") << "Animate";
        QTest::newRow("Step (F8)") << "Step";
        QTest::newRow("Reset (F4)") << "Reset";
    }
    void runRunsWhatIsOnDisk() {
        QFETCH(QString, command);
        const QString path = bench->path("t.bas");
        open(path, "PRINT 111");
        writeFile(path, "PRINT 222");
        QAction* action = command == "Run"       ? probe(bench->form).runAction()
                          : command == "Animate" ? animateAction()
                          : command == "Step"    ? probe(bench->form).stepAction()
                                                 : probe(bench->form).resetAction();
        QVERIFY(action != nullptr);
        action->trigger();
        // Shown by the command itself, before the run has done anything.
        QCOMPARE(form()->notice(),
                 QStringLiteral("t.bas was changed on disk: its new text is loaded"));
        QCOMPARE(form()->editorBytes(), QByteArray("PRINT 222"));
        QVERIFY(!editor()->isModified());
        if (command == "Step") QTRY_COMPARE(bench->state(), rsStopped);
        if (command == "Step" || command == "Reset") probe(bench->form).runAction()->trigger();
        QTRY_VERIFY(bench->console().contains("222"));
        QTRY_COMPARE(bench->state(), rsReset);
        QVERIFY(!bench->console().contains("111"));
        QCOMPARE(fileBytes(path), QByteArray("PRINT 222"));
    }

    // The file of the loaded, unedited program was deleted: the run says so
    // before it runs, and its end writes the file again through the guarded
    // write and says that too.
    void deletedFileIsNamedThenWrittenAgain() {
        const QString path = bench->path("t.bas");
        open(path, "PRINT 5");
        QVERIFY(QFile::remove(path));
        probe(bench->form).runAction()->trigger();
        QCOMPARE(form()->notice(), QStringLiteral("t.bas was deleted on disk"));
        QTRY_VERIFY(bench->console().contains("5"));
        QTRY_COMPARE(bench->state(), rsReset);
        QTRY_COMPARE(form()->notice(),
                     QStringLiteral("t.bas was deleted on disk: the editor's text is written to "
                                    "it again"));
        QCOMPARE(bench->errorPanel(), form()->notice());
        QCOMPARE(fileBytes(path), QByteArray("PRINT 5"));
    }
};

ORVALE_TEST_MAIN(CloseAndDiskTest)
#include "close_and_disk_test.moc"
