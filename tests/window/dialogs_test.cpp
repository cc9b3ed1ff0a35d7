// The input dialog's two layouts and its keys, and the About box.
#include "dialogs/AboutDialog.h"
#include "dialogs/InputDialog.h"
#include "MainWindow.h"
#include "MainWindowProbe.h"
#include "WindowTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>

using namespace orvale;

namespace {

// Shows the dialog modally and, once it is up, lets `act` drive it.
int showModalAndDo(InputDialog& dialog, const std::function<void()>& act) {
    // Queued with no delay, the timer fires inside the event loop that showModal runs. QTRY_VERIFY
    // waits there until the dialog is visible before act drives it. A failing check inside act
    // returns only from this lambda.
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        QTRY_VERIFY(dialog.isVisible());
        act();
    });
    // The value returned by showModal is what the tests compare with InputDialog::Answered or
    // Cancelled.
    return dialog.showModal();
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // A line request shows the answer field and both buttons; a key request shows only its prompt.
    void inputLayouts_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("fieldAndButtons");
        QTest::newRow("line") << ReqLineInput << "INPUT command: Enter value!" << true;
        QTest::newRow("key") << ReqKeyInput << "INPUT \"$\" command: Press a key..(Ctrl+C to Exit)"
                             << false;
    }
    void inputLayouts() {
        QFETCH(int, kind);
        QFETCH(QString, prompt);
        QFETCH(bool, fieldAndButtons);
        InputDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Input"));
        QCOMPARE(dialog.size(), QSize(298, 83));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(probe(dialog).acceptButton()->text(), QStringLiteral("Acept Value"));
        QCOMPARE(probe(dialog).stopExitButton()->text(), QStringLiteral("Stop && Exit"));
        dialog.setRequest(kind);
        // checked shows that act ran to its end, because a failing QCOMPARE inside the lambda
        // returns from the lambda and not from this test.
        bool checked = false;
        const int result = showModalAndDo(dialog, [&] {
            QCOMPARE(probe(dialog).promptLabel()->text(), prompt);
            QVERIFY(probe(dialog).promptLabel()->alignment() & Qt::AlignHCenter);
            QCOMPARE(probe(dialog).answerField()->isVisible(), fieldAndButtons);
            QCOMPARE(probe(dialog).acceptButton()->isVisible(), fieldAndButtons);
            QCOMPARE(probe(dialog).stopExitButton()->isVisible(), fieldAndButtons);
            if (fieldAndButtons) QTRY_VERIFY(probe(dialog).answerField()->hasFocus());
            checked = true;
            dialog.stopAndExit();
        });
        QVERIFY(checked);
        QCOMPARE(result, int(InputDialog::Cancelled));
    }

    // A key request answers with the first key as its character: Enter is "\r" (13) and Escape is
    // "\x1b" (27). Ctrl+C cancels and leaves the field empty. A line request takes what was typed
    // on Enter, even nothing.
    void inputKeys_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed"); // typed first, into the focused control
        QTest::addColumn<int>("key");       // then this key, if not 0
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text"); // the field afterwards
        const int none = Qt::NoModifier;
        QTest::newRow("key A") << ReqKeyInput << "A" << 0 << none << int(InputDialog::Answered)
                               << "A";
        QTest::newRow("key Enter is 13") << ReqKeyInput << "" << int(Qt::Key_Return) << none
                                         << int(InputDialog::Answered) << "\r";
        QTest::newRow("key Escape is 27") << ReqKeyInput << "" << int(Qt::Key_Escape) << none
                                          << int(InputDialog::Answered) << "\x1b";
        QTest::newRow("key Ctrl+C cancels")
            << ReqKeyInput << "" << int(Qt::Key_C) << int(Qt::ControlModifier)
            << int(InputDialog::Cancelled) << "";
        QTest::newRow("line 12 Enter") << ReqLineInput << "12" << int(Qt::Key_Return) << none
                                       << int(InputDialog::Answered) << "12";
        QTest::newRow("line empty Enter") << ReqLineInput << "" << int(Qt::Key_Return) << none
                                          << int(InputDialog::Answered) << "";
    }
    void inputKeys() {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, result);
        QFETCH(QString, text);
        InputDialog dialog;
        dialog.setRequest(kind);
        // The field is emptied first, so the text compared afterwards comes only from this row's
        // keys.
        probe(dialog).answerField()->clear();
        const int got = showModalAndDo(dialog, [&] {
            if (kind == ReqLineInput) QTRY_VERIFY(probe(dialog).answerField()->hasFocus());
            // A key request has no visible field to focus, so the keys go to the focused widget if
            // there is one, and to the dialog otherwise.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
            if (!typed.isEmpty()) QTest::keyClicks(target, typed);
            if (key != 0) QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        });
        QCOMPARE(got, result);
        QCOMPARE(probe(dialog).answerField()->text(), text);
    }

    // In a line request, Escape and Ctrl+C leave the dialog open. stillOpen is read before the
    // answer is typed and accepted.
    void lineRequestIgnoresEscapeAndCtrlC() {
        InputDialog dialog;
        dialog.setRequest(ReqLineInput);
        bool stillOpen = false;
        const int got = showModalAndDo(dialog, [&] {
            QTRY_VERIFY(probe(dialog).answerField()->hasFocus());
            QTest::keyClick(probe(dialog).answerField(), Qt::Key_Escape);
            QTest::keyClick(probe(dialog).answerField(), Qt::Key_C, Qt::ControlModifier);
            stillOpen = dialog.isVisible();
            QTest::keyClicks(probe(dialog).answerField(), QStringLiteral("5"));
            QTest::mouseClick(probe(dialog).acceptButton(), Qt::LeftButton);
        });
        QVERIFY(stillOpen);
        QCOMPARE(got, int(InputDialog::Answered));
        QCOMPARE(probe(dialog).answerField()->text(), QStringLiteral("5"));
    }

    void aboutBox() {
        MainWindow form;
        AboutDialog& about = probe(form).aboutDialog();
        QString title, interpreter;
        // The labels are read while the box is up, inside the timer, and OK closes it. The checks
        // after showAbout then find the box hidden.
        QTimer::singleShot(0, &about, [&] {
            QTRY_VERIFY(about.isVisible());
            title = probe(about).simulatorVersionLabel()->text();
            interpreter = probe(about).interpreterVersionLabel()->text();
            QTest::mouseClick(probe(about).okButton(), Qt::LeftButton);
        });
        form.showAbout();
        QCOMPARE(title, QStringLiteral(" Orvale Simulator Ver.1.2 "));
        QCOMPARE(interpreter, QStringLiteral(" Interpreter version 1.5A "));
        QVERIFY(!about.isVisible());
        QVERIFY(probe(about).credits()->isReadOnly());
        QVERIFY(!probe(about).credits()->toPlainText().isEmpty());
    }
};

ORVALE_TEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
