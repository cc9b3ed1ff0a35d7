// The main window: its state at the first show, the console, the variables
// grid and the device panel, with the host operations called from a second
// thread as the interpreter thread calls them.
#include "ConsoleView.h"
#include "DevicePanel.h"
#include "StatusBar.h"
#include "Unit1.h"
#include "VariablesGrid.h"
#include "WindowTestSupport.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QToolButton>

#include <memory>

using namespace orvale;
using orvale::testing::MessageBoxAnswer;
using orvale::testing::on_worker_thread;

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;

    QStringList consoleViewLines() const { return form->Console->shownLines(); }
    QStringList consoleModelLines() const {
        QStringList lines;
        for (const std::string& line : form->consoleModel().lines())
            lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
        return lines;
    }
    // Edits the value cell of `row` the way a user does: select, type, Enter.
    void typeIntoGrid(int row, const QString& text) {
        TStringGrid* grid = form->StringGrid1;
        grid->setFocus();
        grid->setCurrentCell(row, 1);
        // The first key opens the cell editor, the others go to it.
        QTest::keyClicks(grid, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(editor) != nullptr);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
    }

private slots:
    void init() {
        form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void firstShow() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Orvale Simulator"));
        QCOMPARE(form->centralWidget()->size(), QSize(601, 443));
        QCOMPARE(form->SynEdit1->text(), QString());
        QCOMPARE(form->fileName(), QStringLiteral("NoName.Bas"));

        QStringList banner;
        for (int i = 0; i < 10; ++i) banner << QString();
        banner << QStringLiteral("Orvale Ver. 1.5A") << QStringLiteral("Output console")
               << QString() << QString();
        QCOMPARE(consoleViewLines(), banner);
        QCOMPARE(form->consoleModel().console_line(), 13);
        // The banner's last line is in view.
        QScrollBar* bar = form->Console->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());

        for (int row = 0; row < 26; ++row) {
            QCOMPARE(form->StringGrid1->cellText(0, row),
                     QStringLiteral("     %1 = ").arg(QChar(u'A' + row)));
            QCOMPARE(form->StringGrid1->cellText(1, row), QStringLiteral("     0"));
        }
        for (int n = 1; n <= 4; ++n) {
            QVERIFY(!form->devices().output_is_on(n));
            QVERIFY(form->devices().off_pictures[n - 1]->isVisible());
        }
        QCOMPARE(form->StatusBar1->panelText(0), QString());
        QCOMPARE(form->StatusBar1->panelText(2), QString());
        QTRY_COMPARE(form->StatusBar1->panelText(1), QStringLiteral("Idle"));
    }

    // Controls where the layout puts them, in the window's client pixels.
    void layout_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("SynEdit1") << "SynEdit1" << QRect(4, 4, 477, 189);
        QTest::newRow("Panel5") << "Panel5" << QRect(4, 196, 41, 225);
        QTest::newRow("Panel1") << "Panel1" << QRect(48, 196, 85, 53);
        QTest::newRow("Panel2") << "Panel2" << QRect(136, 196, 81, 53);
        QTest::newRow("Panel3") << "Panel3" << QRect(220, 196, 97, 53);
        QTest::newRow("Panel4") << "Panel4" << QRect(320, 196, 57, 53);
        QTest::newRow("Panel7") << "Panel7" << QRect(380, 196, 101, 53);
        QTest::newRow("Console") << "Console" << QRect(48, 252, 433, 169);
        QTest::newRow("Panel6") << "Panel6" << QRect(484, 4, 113, 421);
        QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 424, 601, 19);
        QTest::newRow("SpeedButton2") << "SpeedButton2" << QRect(8, 68, 25, 25);
        QTest::newRow("SpeedButton7") << "SpeedButton7" << QRect(8, 192, 24, 25);
    }
    void layout() {
        QFETCH(QString, control);
        QFETCH(QRect, expected);
        const std::map<QString, QWidget*> controls = {
            {"SynEdit1", form->SynEdit1},
            {"Panel5", form->Panel5},
            {"Panel1", form->devices().Panel1},
            {"Panel2", form->devices().Panel2},
            {"Panel3", form->devices().Panel3},
            {"Panel4", form->devices().Panel4},
            {"Panel7", form->devices().Panel7},
            {"Console", form->Console},
            {"Panel6", form->Panel6},
            {"StatusBar1", form->StatusBar1},
            {"SpeedButton2", form->SpeedButton2},
            {"SpeedButton7", form->SpeedButton7},
        };
        QCOMPARE(controls.at(control)->geometry(), expected);
    }

    void toolButtonsAndShortcuts() {
        QCOMPARE(form->SpeedButton2->toolTip(), QStringLiteral("Run (F9)"));
        QCOMPARE(form->SpeedButton1->toolTip(), QStringLiteral("Reset & Reload (F4)"));
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->SynEdit1->setFocus();
        QTRY_VERIFY(form->SynEdit1->hasFocus());
        const std::pair<Qt::Key, QAction*> keys[] = {{Qt::Key_F9, form->Run1},
                                                     {Qt::Key_F2, form->Stop1},
                                                     {Qt::Key_F8, form->Step1},
                                                     {Qt::Key_F4, form->Reset1}};
        for (const auto& [key, action] : keys) {
            QSignalSpy spy(action, &QAction::triggered);
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(spy.count(), 1);
        }
        QCOMPARE(form->SynEdit1->text(), QString()); // the keys did not reach the editor
    }

    void editorTakesClicksAndTypingInLineMode() {
        QCOMPARE(selection_mode(form->SynEdit1), smLine);
        // Lime on black for unstyled text (Scintilla colours are 0xBBGGRR).
        for (unsigned long style : {0UL, 32UL}) {
            QCOMPARE(form->SynEdit1->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style),
                     0x00FF00L);
            QCOMPARE(form->SynEdit1->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, style), 0L);
        }
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->SynEdit1->setFocus();
        QTest::keyClicks(form->SynEdit1, QStringLiteral("ab"));
        QTest::keyClick(form->SynEdit1, Qt::Key_Return);
        QTest::keyClicks(form->SynEdit1, QStringLiteral("cd"));
        QCOMPARE(form->SynEdit1->text(), QStringLiteral("ab\r\ncd"));
        // Typing switched the editor to normal mode; a run switches back.
        QCOMPARE(selection_mode(form->SynEdit1), smNormal);
        set_selection_mode(form->SynEdit1, smLine);
        // Line mode widens a selection to the whole line; normal mode does not.
        form->SynEdit1->setText(QStringLiteral("ab\r\ncd\r\nef"));
        select_range(form->SynEdit1, 4, 1);
        QCOMPARE(form->SynEdit1->selectedText(), QStringLiteral("cd\r\n"));
        set_selection_mode(form->SynEdit1, smNormal);
        select_range(form->SynEdit1, 4, 1);
        QCOMPARE(form->SynEdit1->selectedText(), QStringLiteral("c"));
        // Latin-1: a high byte is one character.
        form->SynEdit1->setText(QString::fromLatin1("\xE9"));
        QCOMPARE(form->SynEdit1->length(), 1);
    }

    void consoleWriteFromWorkerShowsInView() {
        int count = 0;
        on_worker_thread([&] { count = form->host().console_write("HELLO\r\nWORLD"); });
        QCOMPARE(count, 10);
        QTRY_COMPARE(consoleViewLines(), consoleModelLines());
        QCOMPARE(consoleViewLines().mid(13), (QStringList{"HELLO", "WORLD"}));
        QScrollBar* bar = form->Console->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
    }

    void clearConsoleWhileWorkerPrints() {
        std::atomic<bool> cleared{false};
        std::atomic<int> after{0};
        std::thread worker([&] {
            while (after.load() < 300) {
                form->host().console_write("0123456789\r\n");
                if (cleared.load()) ++after;
            }
        });
        QTRY_VERIFY(form->consoleModel().lines().size() > 200);
        form->SpeedButton7->click();
        cleared.store(true);
        while (after.load() < 300) QCoreApplication::processEvents();
        worker.join();

        QTRY_COMPARE(consoleViewLines(), consoleModelLines());
        const QStringList lines = consoleViewLines();
        QCOMPARE(lines.at(9), QStringLiteral("Orvale Console"));
        QVERIFY(lines.size() > 300);
        for (int i = 10; i < lines.size() - 1; ++i)
            QCOMPARE(lines.at(i), QStringLiteral("0123456789"));
        QCOMPARE(lines.last(), QString());
    }

    void gridCommit_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored"); // the variable afterwards (it starts at 7)
        QTest::addColumn<QString>("error");
        QTest::newRow("blanks around") << " 12 " << 12 << QString();
        QTest::newRow("negative") << "-5" << -5 << QString();
        QTest::newRow("wraps to 16 bits") << "70000" << 4464 << QString();
        QTest::newRow("wraps negative") << "40000" << -25536 << QString();
        QTest::newRow("hex dollar") << "$FF" << 255 << QString();
        QTest::newRow("hex 0x") << "0x7fff" << 32767 << QString();
        QTest::newRow("letters") << "abc" << 7 << "'abc' is not a valid integer value";
        QTest::newRow("trailing letter") << "12x" << 7 << "'12x' is not a valid integer value";
        QTest::newRow("beyond 32 bits")
            << "4294967296" << 7 << "'4294967296' is not a valid integer value";
        QTest::newRow("trimmed in message")
            << "  1 2 " << 7 << "'1 2' is not a valid integer value";
    }
    void gridCommit() {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(QString, error);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Variables& values = form->interpreter().variables;
        values.set(2, 7);
        MessageBoxAnswer box;
        typeIntoGrid(2, typed);
        QCOMPARE(box.seen(), !error.isEmpty());
        QCOMPARE(box.text(), error);
        QCOMPARE(int(values.get(2)), stored);
        if (error.isEmpty()) {
            // The cell keeps the text as typed.
            QTRY_VERIFY(!form->StringGrid1->isEditing());
            QCOMPARE(form->StringGrid1->cellText(1, 2), typed);
        }
    }

    void enterBeforeAnyEditIsEmptyTextError() {
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->StringGrid1->setFocus();
        MessageBoxAnswer box;
        QTest::keyClick(form->StringGrid1, Qt::Key_Return);
        QVERIFY(box.seen());
        QCOMPARE(box.text(), QStringLiteral("'' is not a valid integer value"));
        // The window goes on after the error box.
        QVERIFY(form->isVisible());
    }

    void variablesFromWorker() {
        Variables& values = form->interpreter().variables;
        values.set(0, -5);
        values.set(25, 32767);
        on_worker_thread([&] { form->host().show_variables(values); });
        QCOMPARE(form->StringGrid1->cellText(1, 0), QStringLiteral("-5"));
        QCOMPARE(form->StringGrid1->cellText(1, 25), QStringLiteral("32767"));
        QCOMPARE(form->StringGrid1->cellText(1, 1), QStringLiteral("0"));
        QCOMPARE(form->StringGrid1->cellText(0, 25), QStringLiteral("     Z = "));
        on_worker_thread([&] { form->host().clear_variables(values); });
        for (int row = 0; row < 26; ++row) {
            QCOMPARE(int(values.get(row)), 0);
            QCOMPARE(form->StringGrid1->cellText(1, row), QStringLiteral("0"));
        }
    }

    void lampsFromWorker() {
        DevicePanel& devices = form->devices();
        on_worker_thread([&] {
            form->host().output_on(1);
            form->host().output_on(4);
        });
        QVERIFY(devices.output_is_on(1) && devices.output_is_on(4));
        QVERIFY(!devices.output_is_on(2) && !devices.output_is_on(3));
        // Output 1 is the rightmost lamp, output 4 the leftmost.
        QCOMPARE(devices.on_pictures[0]->x(), 56);
        QCOMPARE(devices.on_pictures[3]->x(), 8);
        QVERIFY(devices.on_pictures[0]->isVisible());
        QVERIFY(devices.off_pictures[0]->isVisible()); // beneath, untouched
        on_worker_thread([&] { form->host().output_off(1); });
        QVERIFY(!devices.output_is_on(1));
        QVERIFY(devices.output_is_on(4));
    }

    void inputsFromWorker_data() {
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1 ticked") << 1 << true;
        QTest::newRow("2 unticked") << 2 << false;
        QTest::newRow("4 ticked") << 4 << true;
        QTest::newRow("RX bit") << 126 << true;
        QTest::newRow("5") << 5 << false;
        QTest::newRow("0") << 0 << false;
        QTest::newRow("-1") << -1 << false;
    }
    void inputsFromWorker() {
        QFETCH(int, input);
        QFETCH(bool, expected);
        DevicePanel& devices = form->devices();
        QCOMPARE(devices.inputs[0]->objectName(), QStringLiteral("CheckBox8"));
        QCOMPARE(devices.inputs[0]->x(), 56);
        devices.inputs[0]->setChecked(true);
        devices.inputs[3]->setChecked(true);
        devices.CheckBox1->setChecked(true);
        bool read = !expected;
        on_worker_thread([&] { read = form->host().read_input(static_cast<std::int8_t>(input)); });
        QCOMPARE(read, expected);
        devices.CheckBox1->setChecked(false);
        on_worker_thread([&] { read = form->host().read_input(126); });
        QVERIFY(!read);
    }

    void adcFromWorker_data() {
        QTest::addColumn<int>("select");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown"); // the field afterwards
        QTest::newRow("ADC1 blanks") << 0 << " 7 " << 7 << "7";
        QTest::newRow("ADC2 hex") << 1 << "$10" << 16 << "$10";
        QTest::newRow("ADC2 negative") << 1 << "-300" << -300 << "-300";
        QTest::newRow("32 bits") << 0 << "100000" << 100000 << "100000";
        QTest::newRow("empty") << 0 << "" << 0 << "";
        QTest::newRow("not a number") << 1 << " abc\t" << 0 << "abc";
    }
    void adcFromWorker() {
        QFETCH(int, select);
        QFETCH(QString, typed);
        QFETCH(int, value);
        QFETCH(QString, shown);
        DevicePanel& devices = form->devices();
        QLineEdit* field = select != 0 ? devices.Edit1 : devices.Edit2;
        QLineEdit* other = select != 0 ? devices.Edit2 : devices.Edit1;
        other->setText(QStringLiteral("999"));
        field->setText(typed);
        int read = -1;
        on_worker_thread([&] { read = form->host().read_adc(select); });
        QCOMPARE(read, value);
        QCOMPARE(field->text(), shown);
        QCOMPARE(other->text(), QStringLiteral("999"));
    }

    void selectAdcColours_data() {
        QTest::addColumn<int>("select");
        QTest::newRow("ADC1") << 0;
        QTest::newRow("ADC2") << 1;
        QTest::newRow("any non-zero is ADC2") << -3;
    }
    void selectAdcColours() {
        QFETCH(int, select);
        DevicePanel& devices = form->devices();
        on_worker_thread([&] { form->host().select_adc(select); });
        QLineEdit* chosen = select != 0 ? devices.Edit1 : devices.Edit2;
        QLineEdit* other = select != 0 ? devices.Edit2 : devices.Edit1;
        QCOMPARE(chosen->palette().color(QPalette::Base), QColor(255, 255, 255));
        QCOMPARE(chosen->palette().color(QPalette::Text), QColor(0, 0, 255));
        QCOMPARE(other->palette().color(QPalette::Base), QColor(192, 192, 192));
        QCOMPARE(other->palette().color(QPalette::Text), QColor(128, 128, 128));
    }

    void dacFromWorker_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("42") << 42 << "   42";
        QTest::newRow("-1234") << -1234 << "-1234";
        QTest::newRow("-32768") << -32768 << "-32768";
    }
    void dacFromWorker() {
        QFETCH(int, value);
        QFETCH(QString, shown);
        on_worker_thread([&] { form->host().write_dac(value); });
        QCOMPARE(form->devices().Edit3->text(), shown);
    }

    void runControlOperationsEndRunWithoutBridge() {
        // No run control attached: an interpreter that asks for input ends.
        form->attachRunBridge(nullptr);
        QVERIFY_THROWS_EXCEPTION(RunEnded, form->host().request_line_input());
        QVERIFY_THROWS_EXCEPTION(RunEnded, form->host().delay(10));
        form->attachRunBridge(&form->runControl());
    }

    void workerWaitingForWindowIsReleasedOnClose() {
        // The worker's hand-over waits for the window thread, which is busy
        // closing; closing must release it rather than hang.
        std::atomic<bool> returned{false};
        std::thread worker([&] {
            form->host().write_dac(1);
            returned.store(true);
        });
        // Do not serve events: the worker can only be released by the close.
        while (!returned.load()) {
            form->windowThread().shut_down();
            std::this_thread::yield();
        }
        worker.join();
        QVERIFY(returned.load());
    }

    void closeBoxClosesAndEndsEventLoop() {
        QTimer::singleShot(0, form.get(), [this] { form->close(); });
        QCOMPARE(QApplication::exec(), 0); // the last window closed
        QVERIFY(!form->isVisible());
        form.reset(); // ends the status monitor; must not hang
    }

    void exitEndsEventLoop() {
        QTimer::singleShot(0, form.get(), [this] { form->Exit1->trigger(); });
        QCOMPARE(QApplication::exec(), 0);
    }
};

ORVALE_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
