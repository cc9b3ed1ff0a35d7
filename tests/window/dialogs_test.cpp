// The input dialog's two layouts and its keys, and the About box.
#include "Inputfrm.h"
#include "Unit1.h"
#include "Unit2.h"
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
int showModalAndDo(TInputForm& dialog, const std::function<void()>& act) {
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        QTRY_VERIFY(dialog.isVisible());
        act();
    });
    return dialog.ShowModal();
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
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
        TInputForm dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Input"));
        QCOMPARE(dialog.size(), QSize(298, 83));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(dialog.Button1->text(), QStringLiteral("Acept Value"));
        QCOMPARE(dialog.Button2->text(), QStringLiteral("Stop && Exit"));
        dialog.pending_input_kind = kind;
        bool checked = false;
        const int result = showModalAndDo(dialog, [&] {
            QCOMPARE(dialog.Label1->text(), prompt);
            QVERIFY(dialog.Label1->alignment() & Qt::AlignHCenter);
            QCOMPARE(dialog.Edit1->isVisible(), fieldAndButtons);
            QCOMPARE(dialog.Button1->isVisible(), fieldAndButtons);
            QCOMPARE(dialog.Button2->isVisible(), fieldAndButtons);
            if (fieldAndButtons) QTRY_VERIFY(dialog.Edit1->hasFocus());
            checked = true;
            dialog.Button2Click();
        });
        QVERIFY(checked);
        QCOMPARE(result, int(mrCancel));
    }

    void inputKeys_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed"); // typed first, into the focused control
        QTest::addColumn<int>("key");       // then this key, if not 0
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text"); // the field afterwards
        const int none = Qt::NoModifier;
        QTest::newRow("key A") << ReqKeyInput << "A" << 0 << none << int(mrOk) << "A";
        QTest::newRow("key Enter is 13")
            << ReqKeyInput << "" << int(Qt::Key_Return) << none << int(mrOk) << "\r";
        QTest::newRow("key Escape is 27")
            << ReqKeyInput << "" << int(Qt::Key_Escape) << none << int(mrOk) << "\x1b";
        QTest::newRow("key Ctrl+C cancels") << ReqKeyInput << "" << int(Qt::Key_C)
                                            << int(Qt::ControlModifier) << int(mrCancel) << "";
        QTest::newRow("line 12 Enter")
            << ReqLineInput << "12" << int(Qt::Key_Return) << none << int(mrOk) << "12";
        QTest::newRow("line empty Enter")
            << ReqLineInput << "" << int(Qt::Key_Return) << none << int(mrOk) << "";
    }
    void inputKeys() {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, result);
        QFETCH(QString, text);
        TInputForm dialog;
        dialog.pending_input_kind = kind;
        dialog.Edit1->clear();
        const int got = showModalAndDo(dialog, [&] {
            if (kind == ReqLineInput) QTRY_VERIFY(dialog.Edit1->hasFocus());
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
            if (!typed.isEmpty()) QTest::keyClicks(target, typed);
            if (key != 0) QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        });
        QCOMPARE(got, result);
        QCOMPARE(dialog.Edit1->text(), text);
    }

    void lineRequestIgnoresEscapeAndCtrlC() {
        TInputForm dialog;
        dialog.pending_input_kind = ReqLineInput;
        bool stillOpen = false;
        const int got = showModalAndDo(dialog, [&] {
            QTRY_VERIFY(dialog.Edit1->hasFocus());
            QTest::keyClick(dialog.Edit1, Qt::Key_Escape);
            QTest::keyClick(dialog.Edit1, Qt::Key_C, Qt::ControlModifier);
            stillOpen = dialog.isVisible();
            QTest::keyClicks(dialog.Edit1, QStringLiteral("5"));
            QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        });
        QVERIFY(stillOpen);
        QCOMPARE(got, int(mrOk));
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("5"));
    }

    void aboutBox() {
        TMainForm form;
        TForm2 about(&form);
        Form2 = &about;
        QString title, interpreter;
        QTimer::singleShot(0, &about, [&] {
            QTRY_VERIFY(about.isVisible());
            title = about.Label1->text();
            interpreter = about.Label2->text();
            QTest::mouseClick(about.Button1, Qt::LeftButton);
        });
        form.About1Click();
        Form2 = nullptr;
        QCOMPARE(title, QStringLiteral(" Orvale Simulator Ver.1.2 "));
        QCOMPARE(interpreter, QStringLiteral(" Interpreter version 1.5A "));
        QVERIFY(!about.isVisible());
        QVERIFY(about.Memo1->isReadOnly());
        QVERIFY(!about.Memo1->toPlainText().isEmpty());
    }
};

ORVALE_TEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
