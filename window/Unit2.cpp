/*
 * Builds the About dialog: a modal box of fixed size, 387 by 238, with a sunken frame, a bold
 * italic green title, a second label, a read-only credits text and an OK button. The two labels
 * start with the texts "Label1" and "Label2" until the main window's About command sets the
 * version lines and shows the dialog. Every show centres the dialog on the screen's available
 * area.
 */
#include "Unit2.h"

#include "WindowFonts.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

// Null until the dialog is created; the About command checks for null before use.
orvale::TForm2* Form2 = nullptr;

namespace orvale {

namespace {

// Shown as Latin-1 text in the read-only memo.
const char* const kCredits = "Orvale Simulator\n"
                             "\n"
                             "A workbench for the integer BASIC of the Orvale controller board: "
                             "write a program, run it or step through it statement by statement, "
                             "and watch the board's lamps, inputs and analog channels on screen.\n"
                             "\n"
                             "The interpreter runs on a thread of its own, so the window stays "
                             "responsive while a program runs or waits for input.\n"
                             "\n"
                             "Built with Qt and QScintilla.\n";

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString());
    // Single border, not resizable, no border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(sans_font(11));
    setFixedSize(387, 238);

    Bevel3 = new QFrame(this);
    // A sunken box drawn around all the other controls.
    Bevel3->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel3->setGeometry(4, 12, 373, 221);

    Label1 = new QLabel(QStringLiteral("Label1"), this);
    Label1->setGeometry(80, 16, 235, 21);
    Label1->setAlignment(Qt::AlignCenter);
    QFont title = comic_font(15);
    title.setBold(true);
    title.setItalic(true);
    Label1->setFont(title);
    QPalette green = Label1->palette();
    // Only the title's text colour is changed, through a copy of the label's own palette.
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    Label1->setPalette(green);

    Label2 = new QLabel(QStringLiteral("Label2"), this);
    Label2->setGeometry(128, 48, 133, 13);

    Memo1 = new QPlainTextEdit(QString::fromLatin1(kCredits), this);
    Memo1->setGeometry(16, 76, 357, 113);
    Memo1->setReadOnly(true);
    // Both scroll bars are always shown, whatever the length of the text.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(152, 200, 75, 25);
    // The OK button's click goes to Button1Click.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm2::showEvent(QShowEvent* event) {
    // Unlike the main window, this has no flag to centre only once, so it is centred again on each
    // show.
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace orvale
