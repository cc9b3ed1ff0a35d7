/*
 * Shows a fixed-size modal About dialog laid out with absolute pixel geometry: a sunken frame, a
 * green bold italic simulator label, a smaller interpreter label, a read-only credits box and an
 * OK button. showVersions fills both labels, then widens each about its designed centre up to the
 * frame's inner width before narrowing its font.
 */
#include "dialogs/AboutDialog.h"

#include "support/ScreenCentre.h"
#include "support/WindowFonts.h"

#include <QFrame>

#include <algorithm>
#include <utility>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orvale {

namespace {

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

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Orvale Simulator"));
    // Single border, not resizable, no border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(sans_font(11));
    // Every child geometry below is absolute within this fixed 387x238 area.
    setFixedSize(387, 238);

    frame_ = new QFrame(this);
    frame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame_->setGeometry(4, 12, 373, 221);

    simulatorVersionLabel_ = new QLabel(this);
    simulatorVersionLabel_->setGeometry(80, 16, 235, 21);
    simulatorVersionLabel_->setAlignment(Qt::AlignCenter);
    QFont title = comic_font(15);
    title.setBold(true);
    title.setItalic(true);
    simulatorVersionLabel_->setFont(title);
    QPalette green = simulatorVersionLabel_->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    simulatorVersionLabel_->setPalette(green);

    interpreterVersionLabel_ = new QLabel(this);
    interpreterVersionLabel_->setGeometry(128, 48, 133, 13);

    credits_ = new QPlainTextEdit(QString::fromLatin1(kCredits), this);
    credits_->setGeometry(16, 76, 357, 113);
    credits_->setReadOnly(true);
    credits_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    credits_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setGeometry(152, 200, 75, 25);
    // Closes the dialog with the Accepted result.
    connect(okButton_, &QPushButton::clicked, this, [this] { accept(); });
}

// Centres the dialog after the base class has handled the show.
void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen(this);
}

// Example: the interpreter label's designed rect is x 128, width 133, so center().x() is (128 +
// 260) / 2 = 194. Text needing 200 px gives width 200 at x 94. The frame less 4 each side starts
// at x 8 and is 365 wide, so 365 is the cap.
void AboutDialog::showVersions(const QString& simulator, const QString& interpreter) {
    simulatorVersionLabel_->setText(simulator);
    interpreterVersionLabel_->setText(interpreter);
    // A line wider than its designed label grows about the same centre, up
    // to the frame; only then does its font narrow.
    const QRect inside = frame_->geometry().adjusted(4, 0, -4, 0);
    for (auto [label, designed] : {std::pair{simulatorVersionLabel_, QRect(80, 16, 235, 21)},
                                   std::pair{interpreterVersionLabel_, QRect(128, 48, 133, 13)}}) {
        // Adds 2 px to the measured text, which the fit_to_width limit takes off again.
        const int needed = text_width(label->font(), label->text()) + 2;
        // The lower bound keeps a label at least as wide as designed; both designed widths lie
        // below 365, so the bounds stay ordered.
        const int width = std::clamp(needed, designed.width(), inside.width());
        label->setGeometry(designed.center().x() - width / 2, designed.y(), width,
                           designed.height());
        fit_to_width(label, label->text(), width - 2);
    }
}

} // namespace orvale
