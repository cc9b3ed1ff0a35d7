// Every text of the window and its dialogs shows whole in its control, by
// the metrics of the fonts the controls really got (so a font change cannot
// bring the clipping back), and the titles the window manager shows.
#include "MainWindow.h"
#include "MainWindowProbe.h"
#include "StatusBar.h"
#include "interpreter/interpreter.h"
#include "variables/VariablesGrid.h"
#include "WindowTestSupport.h"

#include <Qsci/qsciscintilla.h>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QToolTip>

#include <cmath>

using namespace orvale;

namespace {

// The pixels a text's ink and advance take, fractions rounded up, as the
// views lay it out before they elide it.
int widthOf(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.boundingRect(text);
    return static_cast<int>(
        std::ceil(std::max({metrics.horizontalAdvance(text), ink.right(), ink.width()})));
}

// The room QLineEdit gives its text before it scrolls it: the style's
// contents, its text margins, two pixels a side and the caret.
int lineEditRoom(const QLineEdit* field) {
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QRect contents =
        field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    return contents.width() - field->textMargins().left() - field->textMargins().right() - 5;
}

} // namespace

class ReadableTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> form;

    // A label's text fits the label, and the label stays inside its panel's
    // frame with a pixel to spare.
    void checkLabel(const QLabel* label) {
        const int text = widthOf(label->font(), label->text());
        QVERIFY2(text <= label->contentsRect().width(),
                 qPrintable(QString("'%1': %2 > %3")
                                .arg(label->text())
                                .arg(text)
                                .arg(label->contentsRect().width())));
        const auto* panel = qobject_cast<const QFrame*>(label->parentWidget());
        if (panel == nullptr) return;
        const int inner = panel->width() - panel->frameWidth();
        QVERIFY2(label->x() + text < inner - 1,
                 qPrintable(QString("'%1' ends at %2, the frame at %3")
                                .arg(label->text())
                                .arg(label->x() + text)
                                .arg(inner)));
    }

private slots:
    void init() {
        form = std::make_unique<MainWindow>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    // The board's captions and number labels, "Variables" and the RX bit.
    void boardCaptions() {
        QList<QLabel*> labels = form->centralWidget()->findChildren<QLabel*>();
        int captions = 0;
        for (const QLabel* label : labels) {
            if (label->text().isEmpty()) continue; // the lamps' pictures
            ++captions;
            checkLabel(label);
        }
        QVERIFY(captions >= 14); // 2 panel captions, 8 numbers, ADC1, ADC2, DAC, Variables
        QCheckBox* rx = probe(form->devices()).rxBox();
        QStyleOptionButton option;
        option.initFrom(rx);
        const int room = rx->width() -
                         rx->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, rx) -
                         rx->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, rx);
        QVERIFY(widthOf(rx->font(), rx->text()) <= room);
    }

    // The ADC and DAC fields show every value from -32768 to 32767 whole:
    // a minus and five of the font's widest digit fit.
    void valueFields() {
        DevicePanelProbe board = probe(form->devices());
        for (QLineEdit* field : {board.adc1Field(), board.adc2Field(), board.dacField()}) {
            QCOMPARE(field->size(), QSize(40, 21)); // as designed
            const QFontMetricsF metrics(field->font());
            for (const QString& value : {QString("-32768"), QString("-88888"), QString("-00000"),
                                         QString("32767"), QString("-11111")})
                QVERIFY2(std::ceil(metrics.horizontalAdvance(value)) <= lineEditRoom(field),
                         qPrintable(QString("%1: %2 > %3")
                                        .arg(value)
                                        .arg(metrics.horizontalAdvance(value))
                                        .arg(lineEditRoom(field))));
            QVERIFY(field->font().bold());
        }
    }

    // Every label of the grid ("     W = ") and every 16-bit value fit their
    // cells, and are not elided.
    void gridCells() {
        VariablesGrid* grid = probe(form).variablesGrid();
        const int margin =
            grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        for (int row = 0; row < VariablesGrid::ROWS; ++row) {
            const QTableWidgetItem* label = grid->item(row, 0);
            QVERIFY2(widthOf(label->font(), label->text()) <= grid->columnWidth(0) - 2 * margin - 1,
                     qPrintable(label->text()));
            QVERIFY(widthOf(grid->item(row, 1)->font(), "-32768") <=
                    grid->columnWidth(1) - 2 * margin - 1);
        }
        // Inside the grid's frame, with no horizontal scrolling.
        QVERIFY(grid->columnWidth(0) + grid->columnWidth(1) <= grid->viewport()->width());
    }

    // The About box: its lines fit and stay inside the frame; its title.
    void aboutBox() {
        AboutDialog& about = probe(form).aboutDialog();
        testing::MessageBoxAnswer none;
        QTimer::singleShot(0, [&about] {
            QTRY_VERIFY(about.isVisible());
            probe(about).okButton()->click();
        });
        probe(form).aboutAction()->trigger();
        QCOMPARE(about.windowTitle(), QString("About Orvale Simulator"));
        for (QLabel* label :
             {probe(about).simulatorVersionLabel(), probe(about).interpreterVersionLabel()}) {
            QVERIFY2(widthOf(label->font(), label->text()) <= label->contentsRect().width(),
                     qPrintable(label->text()));
            QVERIFY(label->x() > 4 && label->geometry().right() < 4 + 373 - 1);
        }
        QCOMPARE(probe(about).simulatorVersionLabel()->text(),
                 QString(" Orvale Simulator Ver.1.2 "));
        QCOMPARE(probe(about).interpreterVersionLabel()->text(),
                 QString(" Interpreter version 1.5A "));
        QPushButton* ok = probe(about).okButton();
        QVERIFY(widthOf(ok->font(), ok->text()) <= ok->width() - 4);
    }

    // The input dialog's two prompts and its buttons.
    void inputDialog() {
        InputDialog& dialog = probe(form).inputDialog();
        QCOMPARE(dialog.windowTitle(), QString("Input"));
        QLabel* prompt = probe(dialog).promptLabel();
        for (const QString& text : {InputDialog::keyPrompt(), InputDialog::linePrompt()})
            QVERIFY2(widthOf(prompt->font(), text) <= prompt->contentsRect().width(),
                     qPrintable(text));
        for (QPushButton* button : {probe(dialog).acceptButton(), probe(dialog).stopExitButton()}) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.rect = button->rect();
            const QRect room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QString shown = button->text().replace("&&", "&");
            QVERIFY2(widthOf(button->font(), shown) <= room.width(), qPrintable(shown));
        }
    }

    // The titles the window manager shows are the window's own: no
    // application display name that Qt would append to them.
    void titles() {
        QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
        QCOMPARE(form->windowTitle(), QString("Orvale Simulator"));
    }

    void gutter_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("zoomSteps");
        QTest::newRow("empty") << 1 << 0;
        QTest::newRow("999") << 999 << 0;
        QTest::newRow("116501") << 116501 << 0;
        QTest::newRow("116501 zoomed in") << 116501 << 6;
        QTest::newRow("12345 zoomed out") << 12345 << -3;
    }
    // The gutter widens with the line count (and the zoom), so the last
    // line's number shows whole.
    void gutter() {
        QFETCH(int, lines);
        QFETCH(int, zoomSteps);
        QByteArray text;
        for (int i = 1; i < lines; ++i) text += "A\r\n";
        form->setEditorBytes(text);
        QsciScintilla* editor = probe(form).editor();
        QCOMPARE(editor->lines(), lines);
        editor->setFocus();
        for (int i = 0; i < std::abs(zoomSteps); ++i)
            QTest::keyClick(editor, zoomSteps > 0 ? Qt::Key_Plus : Qt::Key_Minus,
                            Qt::ControlModifier);
        const QByteArray number = QByteArray::number(std::max(lines, 100));
        const long width =
            editor->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                  QsciScintillaBase::STYLE_LINENUMBER, number.constData());
        // The editor tells of its new line count once the change is done.
        QTRY_VERIFY2(width + 2 <= editor->marginWidth(0),
                     qPrintable(QString("%1 takes %2 of %3")
                                    .arg(QString(number))
                                    .arg(width)
                                    .arg(editor->marginWidth(0))));
        // And the caret's panel shows the line and column whole.
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        StatusBar* bar = probe(form).statusBar();
        QTRY_COMPARE(bar->panelText(0), QString("%1:1").arg(lines));
        QVERIFY(widthOf(bar->font(), bar->panelText(0)) <= bar->textRoom(0));
    }

    void noticePanel_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("short name") << QString("a.bas");
        // 66 characters: the end of the notice was cut off.
        QTest::newRow("66 characters")
            << QString("workbench_notices_that_do_not_fit_are_shortened_status_bar_panel.bas");
        QTest::newRow("300 characters") << QString(296, u'n') + QString(".bas");
    }
    // Panel 2's notice shows whole when it fits; otherwise its start and its
    // end, with an ellipsis in the middle of the file name, and the whole
    // notice as the panel's tooltip.
    void noticePanel() {
        QFETCH(QString, name);
        const QString rest = " was changed on disk: its new text is loaded";
        const QString notice = name + rest;
        form->showNotice(notice, name);
        StatusBar* bar = probe(form).statusBar();
        QCOMPARE(bar->panelText(2), notice);
        const QString shown = bar->shownText(2);
        QVERIFY2(widthOf(bar->font(), shown) <= bar->textRoom(2), qPrintable(shown));
        if (widthOf(bar->font(), notice) <= bar->textRoom(2)) {
            QCOMPARE(shown, notice);
            QCOMPARE(bar->panelToolTip(2), QString());
            return;
        }
        QVERIFY(name.size() > 20); // the short name must fit
        QCOMPARE(shown.count(QChar(0x2026)), 1);
        QVERIFY2(shown.endsWith(rest), qPrintable(shown));
        const qsizetype head = shown.indexOf(QChar(0x2026));
        const qsizetype tail = shown.size() - head - 1 - rest.size();
        QVERIFY2(head > 0 && tail > 0, qPrintable(shown));
        QCOMPARE(shown.left(head), name.left(head));
        QCOMPARE(shown.mid(head + 1, tail), name.right(tail));
        QCOMPARE(bar->panelToolTip(2), notice);
        // The panel offers the whole notice where the mouse rests on it.
        QHelpEvent help(QEvent::ToolTip, bar->panelRect(2).center(),
                        bar->mapToGlobal(bar->panelRect(2).center()));
        QApplication::sendEvent(bar, &help);
        QTRY_COMPARE(QToolTip::text(), notice);
    }

    // Every error message, with a line number of five digits, fits the
    // notice panel whole.
    void errorPanel() {
        StatusBar* bar = probe(form).statusBar();
        for (int code = 0; code < ERROR_COUNT; ++code) {
            char text[160];
            format_error_text(text, sizeof text, code, 29999);
            const QString message = QString::fromLatin1(text);
            QVERIFY2(widthOf(bar->font(), message) <= bar->textRoom(2), text);
        }
    }

    // Every run state's text fits the state panel.
    void statePanel() {
        StatusBar* bar = probe(form).statusBar();
        for (int state = rsIdle; state <= rsModified; ++state) {
            const QString text = QString::fromLatin1(run_state_text(state));
            QVERIFY2(widthOf(bar->font(), text) <= bar->textRoom(1), qPrintable(text));
        }
    }
};

ORVALE_TEST_MAIN(ReadableTest)
#include "readable_test.moc"
