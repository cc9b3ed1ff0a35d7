// The main window: its state at the first show, the console, the variables
// grid and the device panel, with the host operations called from a second
// thread as the interpreter thread calls them.
#include "console/ConsoleView.h"
#include "board/DevicePanel.h"
#include "debugging/DebugAids.h"
#include "editing/EditorMarkers.h"
#include "StatusBar.h"
#include "MainWindow.h"
#include "MainWindowProbe.h"
#include "board/WindowBoard.h"
#include "runcontrol/RunControl.h"
#include "variables/VariablesGrid.h"
#include "WindowTestSupport.h"

#include <Qsci/qsciscintilla.h>
#include <QAccessible>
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

// Each test gets a newly built, shown window in init, and cleanup destroys it, so no state carries
// from one test to the next.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> form;

    // The rows the console view shows, to be compared against the model's lines below.
    QStringList consoleViewLines() const { return probe(form).console()->shownLines(); }
    QStringList consoleModelLines() const {
        QStringList lines;
        // The model keeps its lines as bytes. Latin-1 turns each byte into one character, so view
        // and model lines compare one to one.
        for (const std::string& line : form->consoleModel().lines())
            lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
        return lines;
    }
    // Edits the value cell of `row` the way a user does: select, type, Enter.
    void typeIntoGrid(int row, const QString& text) {
        VariablesGrid* grid = probe(form).variablesGrid();
        grid->setFocus();
        // The grid is addressed here as (row, column), with column 1 holding the values; cellText
        // below takes its column first.
        grid->setCurrentCell(row, 1);
        // The first key opens the cell editor, the others go to it.
        QTest::keyClicks(grid, text.left(1));
        // The first key opened a cell editor and gave it focus, so the remaining keys and the
        // Enter are sent to whatever widget has focus now.
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(editor) != nullptr);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
    }

private slots:
    void init() {
        form = std::make_unique<MainWindow>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void firstShow() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Orvale Simulator"));
        QCOMPARE(form->centralWidget()->size(), QSize(601, 443));
        QCOMPARE(probe(form).editor()->text(), QString());
        QCOMPARE(form->fileName(), QStringLiteral("NoName.Bas"));

        QStringList banner;
        // The banner is ten empty rows, two title rows and two empty rows, fourteen in all.
        // console_line 13 is the index of the last of them, the row the next write goes to.
        for (int i = 0; i < 10; ++i) banner << QString();
        banner << QStringLiteral("Orvale Ver. 1.5A") << QStringLiteral("Output console")
               << QString() << QString();
        QCOMPARE(consoleViewLines(), banner);
        QCOMPARE(form->consoleModel().console_line(), 13);
        // The banner's last line is in view.
        QScrollBar* bar = probe(form).console()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());

        // Rows 0 to 25 are the variables A to Z. The label column pads each name with five blanks,
        // and at first show the value column holds a padded zero.
        for (int row = 0; row < 26; ++row) {
            QCOMPARE(probe(form).variablesGrid()->cellText(0, row),
                     QStringLiteral("     %1 = ").arg(QChar(u'A' + row)));
            QCOMPARE(probe(form).variablesGrid()->cellText(1, row), QStringLiteral("     0"));
        }
        for (int n = 1; n <= 4; ++n) {
            QVERIFY(!form->devices().outputIsOn(n));
            QVERIFY(probe(form->devices()).offPicture(n - 1)->isVisible());
        }
        QCOMPARE(probe(form).statusBar()->panelText(0), QStringLiteral("1:1")); // the caret
        QCOMPARE(probe(form).statusBar()->panelText(2), QString());
        QTRY_COMPARE(probe(form).statusBar()->panelText(1), QStringLiteral("Idle"));
    }

    // Controls where the layout puts them, in the window's client pixels.
    void layout_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("expected");
        // Rectangles are each widget's geometry(), relative to its parent. The run and
        // clear-console buttons are therefore placed within their own parent, not within the
        // client area.
        QTest::newRow("editor") << "editor" << QRect(4, 4, 477, 189);
        QTest::newRow("toolStrip") << "toolStrip" << QRect(4, 196, 41, 225);
        QTest::newRow("outputsPanel") << "outputsPanel" << QRect(48, 196, 85, 53);
        QTest::newRow("inputsPanel") << "inputsPanel" << QRect(136, 196, 81, 53);
        QTest::newRow("adcPanel") << "adcPanel" << QRect(220, 196, 97, 53);
        QTest::newRow("dacPanel") << "dacPanel" << QRect(320, 196, 57, 53);
        QTest::newRow("rxPanel") << "rxPanel" << QRect(380, 196, 101, 53);
        QTest::newRow("console") << "console" << QRect(48, 252, 433, 169);
        QTest::newRow("variablesPanel") << "variablesPanel" << QRect(484, 4, 113, 421);
        QTest::newRow("statusBar") << "statusBar" << QRect(0, 424, 601, 19);
        QTest::newRow("runButton") << "runButton" << QRect(8, 68, 25, 25);
        QTest::newRow("clearConsoleButton") << "clearConsoleButton" << QRect(8, 192, 24, 25);
    }
    void layout() {
        QFETCH(QString, control);
        QFETCH(QRect, expected);
        const std::map<QString, QWidget*> controls = {
            {"editor", probe(form).editor()},
            {"toolStrip", probe(form).toolStrip()},
            {"outputsPanel", probe(form->devices()).outputsPanel()},
            {"inputsPanel", probe(form->devices()).inputsPanel()},
            {"adcPanel", probe(form->devices()).adcPanel()},
            {"dacPanel", probe(form->devices()).dacPanel()},
            {"rxPanel", probe(form->devices()).rxPanel()},
            {"console", probe(form).console()},
            {"variablesPanel", probe(form).variablesPanel()},
            {"statusBar", probe(form).statusBar()},
            {"runButton", probe(form).runButton()},
            {"clearConsoleButton", probe(form).clearConsoleButton()},
        };
        QCOMPARE(controls.at(control)->geometry(), expected);
    }

    void toolButtonsAndShortcuts() {
        QCOMPARE(probe(form).runButton()->toolTip(), QStringLiteral("Run (F9)"));
        QCOMPARE(probe(form).resetButton()->toolTip(), QStringLiteral("Reset & Reload (F4)"));
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        probe(form).editor()->setFocus();
        QTRY_VERIFY(probe(form).editor()->hasFocus());
        // Each function key is sent to the focused editor and must fire its action exactly once.
        // An empty editor afterwards shows that none of the keys reached the text.
        const std::pair<Qt::Key, QAction*> keys[] = {{Qt::Key_F9, probe(form).runAction()},
                                                     {Qt::Key_F2, probe(form).stopAction()},
                                                     {Qt::Key_F8, probe(form).stepAction()},
                                                     {Qt::Key_F4, probe(form).resetAction()}};
        for (const auto& [key, action] : keys) {
            QSignalSpy spy(action, &QAction::triggered);
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(spy.count(), 1);
        }
        QCOMPARE(probe(form).editor()->text(), QString()); // the keys did not reach the editor
    }

    void editorTakesClicksAndTypingInLineMode() {
        QCOMPARE(selection_mode(probe(form).editor()), SelectionMode::Lines);
        // Lime on black for unstyled text (Scintilla colours are 0xBBGGRR).
        for (unsigned long style : {0UL, 32UL}) {
            QCOMPARE(
                probe(form).editor()->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style),
                0x00FF00L);
            QCOMPARE(
                probe(form).editor()->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, style),
                0L);
        }
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        probe(form).editor()->setFocus();
        QTest::keyClicks(probe(form).editor(), QStringLiteral("ab"));
        QTest::keyClick(probe(form).editor(), Qt::Key_Return);
        QTest::keyClicks(probe(form).editor(), QStringLiteral("cd"));
        // Return inserts CR LF, so the typed lines are joined by the two bytes.
        QCOMPARE(probe(form).editor()->text(), QStringLiteral("ab\r\ncd"));
        // Typing switched the editor to normal mode; a run switches back.
        QCOMPARE(selection_mode(probe(form).editor()), SelectionMode::Characters);
        set_selection_mode(probe(form).editor(), SelectionMode::Lines);
        // Line mode widens a selection to the whole line; normal mode does not.
        probe(form).editor()->setText(QStringLiteral("ab\r\ncd\r\nef"));
        // Position 4 is the c just after "ab\r\n". With a one-character selection there, line mode
        // widens it to "cd\r\n" and character mode keeps "c".
        select_range(probe(form).editor(), 4, 1);
        QCOMPARE(probe(form).editor()->selectedText(), QStringLiteral("cd\r\n"));
        set_selection_mode(probe(form).editor(), SelectionMode::Characters);
        select_range(probe(form).editor(), 4, 1);
        QCOMPARE(probe(form).editor()->selectedText(), QStringLiteral("c"));
        // Latin-1: a high byte is one character.
        probe(form).editor()->setText(QString::fromLatin1("\xE9"));
        QCOMPARE(probe(form).editor()->length(), 1);
    }

    // Typing in the editor: screen readers read the text at byte offsets,
    // and no text or caret notice is made for them while none listens (the
    // editor widget's own notices counted the characters from the start of
    // the text on every key). The editor's textChanged still comes after
    // each edit, trailing blanks still go from a line the caret leaves, and
    // a breakpoint deleted with its line is still noticed.
    void typingInTheEditor() {
        QsciScintilla* editor = probe(form).editor();
        form->setEditorBytes("A=1\r\nPRINT \"\xE9t\xE9\"\r\nB=2\r\nEND\r\n");
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(editor);
        QVERIFY(access != nullptr && access->textInterface() != nullptr);
        // The list is static because installUpdateHandler takes a plain function pointer, and a
        // capturing lambda cannot convert to one. The previous handler is put back before any
        // check can end the test.
        static QList<QAccessible::Event> notices;
        notices.clear();
        const auto before = QAccessible::installUpdateHandler(
            [](QAccessibleEvent* event) { notices.append(event->type()); });
        QSignalSpy changed(editor, &QsciScintilla::textChanged);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        editor->setFocus();
        editor->setCursorPosition(1, 8);
        QTest::keyClick(editor, Qt::Key_X);
        QTest::keyClick(editor, Qt::Key_Space);
        QTRY_VERIFY(changed.count() >= 1);
        QAccessible::installUpdateHandler(before);

        QAccessibleTextInterface* text = access->textInterface();
        QCOMPARE(text->cursorPosition(), 5 + 10);
        // Bytes 5 to 18 are the 13 bytes of the edited line without its CR LF. Each é is one byte,
        // so byte offsets and character offsets agree.
        QCOMPARE(text->text(5, 5 + 13), QString::fromLatin1("PRINT \"\xE9x t\xE9\""));
        QCOMPARE(text->characterCount(), int(editor->length()));
        // The absence of text and caret notices is checked only when no assistive tool is active.
        // With one listening, such notices are expected.
        if (!QAccessible::isActive()) {
            for (QAccessible::Event type :
                 {QAccessible::TextInserted, QAccessible::TextRemoved, QAccessible::TextCaretMoved})
                QVERIFY2(!notices.contains(type), qPrintable(QString::number(type, 16)));
        }

        // The blank typed last goes once the caret leaves the line.
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_Space);
        QTest::keyClick(editor, Qt::Key_Down);
        QTRY_COMPARE(editor->text(1), QString::fromLatin1("PRINT \"\xE9x t\xE9\"\r\n"));

        // Breakpoints on lines 2 and 3, then both lines deleted: their marks
        // join on the line that takes their place, one breakpoint is left.
        EditorMarkers& marks = form->debugAids().markers();
        marks.toggleBreakpoint(1);
        marks.toggleBreakpoint(2);
        int told = 0;
        marks.breakpointsChanged = [&told] { ++told; };
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, editor->positionFromLineIndex(1, 0),
                              static_cast<long>(editor->positionFromLineIndex(3, 0)));
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->text(1), QString("END\r\n"));
        QTRY_COMPARE(told, 1);
        QCOMPARE(marks.breakpointLines(), QList<int>{1});
    }

    void consoleWriteFromWorkerShowsInView() {
        int count = 0;
        // The count is 10: the ten letters of HELLO and WORLD, without the CR LF between them.
        // Both rows land from index 13, the banner's last empty row, onwards.
        on_worker_thread([&] { count = form->board().console_write("HELLO\r\nWORLD"); });
        QCOMPARE(count, 10);
        QTRY_COMPARE(consoleViewLines(), consoleModelLines());
        QCOMPARE(consoleViewLines().mid(13), (QStringList{"HELLO", "WORLD"}));
        QScrollBar* bar = probe(form).console()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
    }

    void clearConsoleWhileWorkerPrints() {
        std::atomic<bool> cleared{false};
        std::atomic<int> after{0};
        // The worker keeps writing until 300 writes have followed the clear flag, so the clear is
        // sure to run while writes are still arriving from another thread.
        std::thread worker([&] {
            while (after.load() < 300) {
                form->board().console_write("0123456789\r\n");
                if (cleared.load()) ++after;
            }
        });
        QTRY_VERIFY(form->consoleModel().lines().size() > 200);
        probe(form).clearConsoleButton()->click();
        // The flag is raised only after the click. Writes that land between the two are counted or
        // cleared, and either way they leave only digit rows after the clear.
        cleared.store(true);
        while (after.load() < 300) QCoreApplication::processEvents();
        worker.join();

        QTRY_COMPARE(consoleViewLines(), consoleModelLines());
        const QStringList lines = consoleViewLines();
        // After a clear, row 9 holds the console title and every later row is a worker's line. The
        // final empty row is where the last CR LF left the write position.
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
        // Values wrap to 16 bits: 70000 − 65536 = 4464, and 40000 − 65536 = −25536. 4294967296,
        // which is 2^32, is refused instead.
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
        // Variable C (index 2) starts at 7, so a refused entry shows as C left at 7.
        values.set(2, 7);
        MessageBoxAnswer box;
        typeIntoGrid(2, typed);
        QCOMPARE(box.seen(), !error.isEmpty());
        QCOMPARE(box.text(), error);
        QCOMPARE(int(values.get(2)), stored);
        if (error.isEmpty()) {
            // The cell keeps the text as typed.
            QTRY_VERIFY(!probe(form).variablesGrid()->isEditing());
            // A committed cell keeps the typed text, blanks or hex prefix included, rather than
            // the stored number.
            QCOMPARE(probe(form).variablesGrid()->cellText(1, 2), typed);
        }
    }

    void enterBeforeAnyEditIsEmptyTextError() {
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        probe(form).variablesGrid()->setFocus();
        MessageBoxAnswer box;
        // Enter without any edit is treated as committing empty text and shows the error box.
        QTest::keyClick(probe(form).variablesGrid(), Qt::Key_Return);
        QVERIFY(box.seen());
        QCOMPARE(box.text(), QStringLiteral("'' is not a valid integer value"));
        // The window goes on after the error box.
        QVERIFY(form->isVisible());
    }

    void variablesFromWorker() {
        Variables& values = form->interpreter().variables;
        values.set(0, -5);
        values.set(25, 32767);
        on_worker_thread([&] { form->runControl().show_variables(values); });
        // Values written by show_variables appear without the five-blank padding that first show
        // gives the zero cells.
        QCOMPARE(probe(form).variablesGrid()->cellText(1, 0), QStringLiteral("-5"));
        QCOMPARE(probe(form).variablesGrid()->cellText(1, 25), QStringLiteral("32767"));
        QCOMPARE(probe(form).variablesGrid()->cellText(1, 1), QStringLiteral("0"));
        QCOMPARE(probe(form).variablesGrid()->cellText(0, 25), QStringLiteral("     Z = "));
        // clear_variables zeroes the variables themselves as well as the grid's cells.
        on_worker_thread([&] { form->runControl().clear_variables(values); });
        for (int row = 0; row < 26; ++row) {
            QCOMPARE(int(values.get(row)), 0);
            QCOMPARE(probe(form).variablesGrid()->cellText(1, row), QStringLiteral("0"));
        }
    }

    // A value the last pause changed stays yellow on the current cell too;
    // that cell shows as current by a frame in the selection's colour.
    void changedValueMarkOnCurrentCell() {
        VariablesGrid* grid = probe(form).variablesGrid();
        // showValues takes one value per grid row. Rows whose value differs from what the grid
        // last showed are the ones marked yellow.
        QVector<int> values(VariablesGrid::ROWS, 0);
        values[0] = 5; // A changed
        values[2] = 7; // C changed
        grid->showValues(values);
        // A pixel of row `row`'s value cell, `from` pixels in from its left
        // edge (or, when negative, from its right edge, past the text).
        auto pixel = [grid](int row, int from) {
            const QImage picture = grid->viewport()->grab().toImage();
            const QRect cell = grid->visualRect(grid->model()->index(row, 1));
            return QColor(picture.pixel(from >= 0 ? cell.left() + from : cell.right() + from,
                                        cell.center().y()));
        };
        const QColor yellow(255, 255, 128);
        grid->setCurrentCell(1, 1); // B: unchanged, the selection's fill
        QVERIFY(grid->item(1, 1)->isSelected());
        // Four pixels in from the right edge lies past the right-aligned text, so the sample is
        // the cell's fill colour.
        const QColor selection = pixel(1, -4);
        const QColor plain = grid->palette().color(QPalette::Base);
        QVERIFY(selection != yellow && selection != plain);
        QCOMPARE(pixel(2, -4), yellow);
        grid->setCurrentCell(0, 1);
        QVERIFY(grid->item(0, 1)->isSelected());
        // On a changed cell that is current, the fill stays yellow and only a pixel one in from
        // its left edge, the frame, shows the selection colour. Row 1, no longer current, is back
        // to plain.
        QCOMPARE(pixel(0, -4), yellow);
        QCOMPARE(pixel(0, 1), selection);
        QCOMPARE(pixel(1, -4), plain);
    }

    void lampsFromWorker() {
        DevicePanel& devices = form->devices();
        on_worker_thread([&] {
            form->board().output_on(1);
            form->board().output_on(4);
        });
        QVERIFY(devices.outputIsOn(1) && devices.outputIsOn(4));
        QVERIFY(!devices.outputIsOn(2) && !devices.outputIsOn(3));
        // Output 1 is the rightmost lamp, output 4 the leftmost.
        QCOMPARE(probe(devices).onPicture(0)->x(), 56);
        QCOMPARE(probe(devices).onPicture(3)->x(), 8);
        QVERIFY(probe(devices).onPicture(0)->isVisible());
        QVERIFY(probe(devices).offPicture(0)->isVisible()); // beneath, untouched
        on_worker_thread([&] { form->board().output_off(1); });
        QVERIFY(!devices.outputIsOn(1));
        QVERIFY(devices.outputIsOn(4));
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
        QCOMPARE(probe(devices).inputBox(0)->objectName(), QStringLiteral("input1"));
        QCOMPARE(probe(devices).inputBox(0)->x(), 56);
        // Inputs 1 and 4 and the RX box are ticked. 126 reads the RX box, and 0, −1 and 5 fall
        // outside 1 to 4 and read false.
        probe(devices).inputBox(0)->setChecked(true);
        probe(devices).inputBox(3)->setChecked(true);
        probe(devices).rxBox()->setChecked(true);
        // read starts at the opposite of the expected value, so a call that never stored a result
        // fails the comparison.
        bool read = !expected;
        on_worker_thread([&] { read = form->board().read_input(static_cast<std::int8_t>(input)); });
        QCOMPARE(read, expected);
        probe(devices).rxBox()->setChecked(false);
        on_worker_thread([&] { read = form->board().read_input(126); });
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
        QLineEdit* field = select != 0 ? probe(devices).adc2Field() : probe(devices).adc1Field();
        QLineEdit* other = select != 0 ? probe(devices).adc1Field() : probe(devices).adc2Field();
        // The other field holds 999 so the test can show read_adc reads only the selected field
        // and leaves the other alone.
        other->setText(QStringLiteral("999"));
        field->setText(typed);
        int read = -1;
        on_worker_thread([&] { read = form->board().read_adc(select); });
        QCOMPARE(read, value);
        // Reading rewrites the field with its text trimmed, while hex stays as typed. Empty or
        // non-numeric text reads as 0, and the value is not limited to 16 bits.
        QCOMPARE(field->text(), shown);
        QCOMPARE(other->text(), QStringLiteral("999"));
    }

    void selectAdcColours_data() {
        QTest::addColumn<int>("select");
        QTest::newRow("ADC1") << 0;
        QTest::newRow("ADC2") << 1;
        // Any non-zero select picks ADC2. The chosen field turns blue on white, the other grey on
        // grey.
        QTest::newRow("any non-zero is ADC2") << -3;
    }
    void selectAdcColours() {
        QFETCH(int, select);
        DevicePanel& devices = form->devices();
        on_worker_thread([&] { form->board().select_adc(select); });
        QLineEdit* chosen = select != 0 ? probe(devices).adc2Field() : probe(devices).adc1Field();
        QLineEdit* other = select != 0 ? probe(devices).adc1Field() : probe(devices).adc2Field();
        QCOMPARE(chosen->palette().color(QPalette::Base), QColor(255, 255, 255));
        QCOMPARE(chosen->palette().color(QPalette::Text), QColor(0, 0, 255));
        QCOMPARE(other->palette().color(QPalette::Base), QColor(192, 192, 192));
        QCOMPARE(other->palette().color(QPalette::Text), QColor(128, 128, 128));
    }

    void dacFromWorker_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("42") << 42 << "   42";
        // Values are right-aligned in five characters. −32768, six characters long, is shown in
        // full rather than cut.
        QTest::newRow("-1234") << -1234 << "-1234";
        QTest::newRow("-32768") << -32768 << "-32768";
    }
    void dacFromWorker() {
        QFETCH(int, value);
        QFETCH(QString, shown);
        on_worker_thread([&] { form->board().write_dac(value); });
        QCOMPARE(probe(form->devices()).dacField()->text(), shown);
    }

    void runHooksEndRunOnceShutDown() {
        // The window is going: an interpreter that asks for input or waits ends.
        form->shutDown();
        QVERIFY_THROWS_EXCEPTION(RunEnded, form->runControl().request_line_input());
        QVERIFY_THROWS_EXCEPTION(RunEnded, form->runControl().delay(10));
    }

    void workerWaitingForWindowIsReleasedOnClose() {
        // The worker's hand-over waits for the window thread, which is busy
        // closing; closing must release it rather than hang.
        std::atomic<bool> returned{false};
        std::thread worker([&] {
            form->board().write_dac(1);
            returned.store(true);
        });
        // Do not serve events: the worker can only be released by the close.
        while (!returned.load()) {
            // shut_down is called again on every pass because the worker may not yet be waiting
            // when an earlier call runs. Repeating it until the worker returns covers either
            // order.
            form->windowThread().shut_down();
            std::this_thread::yield();
        }
        worker.join();
        QVERIFY(returned.load());
    }

    void closeBoxClosesAndEndsEventLoop() {
        QTimer::singleShot(0, form.get(), [this] { form->close(); });
        // Closing the only window ends exec with 0, and destroying the window afterwards must
        // return.
        QCOMPARE(QApplication::exec(), 0); // the last window closed
        QVERIFY(!form->isVisible());
        form.reset(); // ends the status monitor; must not hang
    }

    void exitEndsEventLoop() {
        // The Exit action, run from within the event loop, must end it with 0 just as the close
        // box does.
        QTimer::singleShot(0, form.get(), [this] { probe(form).exitAction()->trigger(); });
        QCOMPARE(QApplication::exec(), 0);
    }
};

ORVALE_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
